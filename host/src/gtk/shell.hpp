#pragma once

// The GTK shell: GTK's event loop and display, a WebKit web context shared
// by the windows, a GTK window with a WebKit view for each window, and GLib's
// watches on the quit signals and the hand-over socket.

#include <webkit2/webkit2.h>

#include <memory>
#include <optional>

#include "app/composition/shell.hpp"
#include "gtk/gobject_ptr.hpp"
#include "gtk/host_window.hpp"
#include "os/child_processes.hpp"

namespace velmora::gtk {

class Shell final : public app::Shell {
 public:
  Shell() = default;
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;

  Result<std::unique_ptr<app::Watch>> watch_quit_signals(std::function<void()> on_quit) override;
  Result<void> open_display(const app::Identity& identity) override;
  Result<void> make_web_environment(const app::Config& config, bool automation,
                                    std::ostream& diagnostics) override;
  void release_web_environment() override;
  Result<std::unique_ptr<app::Window>> create_window(const app::Config& config,
                                                     const app::WindowConfig& window_config,
                                                     const app::Channel& channel, bool automation,
                                                     std::function<void()> on_closed) override;
  void serve_automation(const app::Config& config,
                        std::function<void()> on_session_closing) override;
  std::unique_ptr<app::Watch> watch_handovers(
      os::LocalListener& listener, std::function<bool(const std::string&)> take) override;
  void run_loop() override;
  void quit_loop() override;
  void wait_for_storage() override;

 private:
  GObjectPtr<WebKitWebContext> context_;
  // WebKit's helper processes as the context was released.
  std::optional<os::ChildProcesses> helpers_;
  // The window made last, which automation sessions drive; it lives as long
  // as the web context's automation, for which the composition's order
  // answers.
  HostWindow* window_ = nullptr;
};

}  // namespace velmora::gtk
