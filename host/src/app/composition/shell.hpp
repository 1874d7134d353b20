#pragma once

// What the composition needs of a window system and its webview. The GTK
// shell implements it; a port to another webview implements it again and
// leaves app/ as it is. Every call comes from the main thread.

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>

#include "app/channel/channel.hpp"
#include "app/composition/config.hpp"
#include "app/window/window.hpp"
#include "base/result.hpp"
#include "os/local_socket.hpp"

namespace velmora::app {

// Something the shell keeps watching until this is destroyed.
class Watch {
 public:
  virtual ~Watch() = default;
};

class Shell {
 public:
  virtual ~Shell() = default;

  // Calls `on_quit` from the event loop whenever a quit signal arrives,
  // including one that arrived before the watch began, while start-up runs
  // the loop for a moment and while the shutdown waits. The error says why
  // the signals cannot be watched.
  virtual Result<std::unique_ptr<Watch>> watch_quit_signals(std::function<void()> on_quit) = 0;

  // Connects to the display under the program's identity. The error says
  // what is missing.
  virtual Result<void> open_display(const Identity& identity) = 0;

  // Makes what every webview of the program shares: its data and cache
  // folders, the private origin and, with `automation`, the WebDriver
  // endpoint. A cache that cannot be had gives one line on `diagnostics`
  // and no failure. It lives until release_web_environment, or as long as
  // the shell.
  virtual Result<void> make_web_environment(const Config& config, bool automation,
                                            std::ostream& diagnostics) = 0;
  // Releases it, once no window uses it any more.
  virtual void release_web_environment() = 0;

  // Creates a window and its webview, shown and focused, with the channel's
  // document scripts and message handler installed; nothing is loaded yet.
  // `on_closed` runs once when the window has been closed by its user (or
  // by a WebDriver client), never when the returned window is destroyed.
  // `channel` must outlive the window.
  virtual Result<std::unique_ptr<Window>> create_window(const Config& config,
                                                        const WindowConfig& window_config,
                                                        const Channel& channel, bool automation,
                                                        std::function<void()> on_closed) = 0;

  // Hands every WebDriver session the window that create_window made last,
  // and calls `on_session_closing` when a session is about to close.
  virtual void serve_automation(const Config& config, std::function<void()> on_session_closing) = 0;

  // Takes the arguments that later starts hand over through `listener`,
  // from the event loop and without ever waiting on the socket. `take` says
  // whether it took the argument; only then does the later start get its
  // acknowledgement. `listener` must outlive the watch.
  virtual std::unique_ptr<Watch> watch_handovers(os::LocalListener& listener,
                                                 std::function<bool(const std::string&)> take) = 0;

  // Runs the event loop until quit_loop is called.
  virtual void run_loop() = 0;
  // Ends the running event loop; nothing happens when none runs.
  virtual void quit_loop() = 0;

  // Called once the window and the web environment are released: waits,
  // for a bounded time, until the webview has written the page's local
  // storage, so that what the page stored just before closing is not lost.
  virtual void wait_for_storage() = 0;
};

}  // namespace velmora::app
