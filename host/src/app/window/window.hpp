#pragma once

#include <functional>
#include <string>

namespace velmora::app {

// What the portable host knows of a window: its label, its webview's
// top-level document, and the main thread's event loop. The shell
// implements it; tests use a fake that records scripts.
class Window {
 public:
  virtual ~Window() = default;

  virtual std::string label() const = 0;
  // The address of the webview's current top-level document.
  virtual std::string document_url() const = 0;
  // Asks the webview to run `script` in its top-level document without
  // waiting for it. Main thread only; nothing happens when the webview is gone.
  virtual void execute_script(const std::string& script) = 0;
  // Starts loading `url` as the top-level document; the page itself loads
  // once the event loop runs.
  virtual void load(const std::string& url) = 0;
  // Shows the window and raises it above the others, as far as the desktop
  // lets a program do that.
  virtual void bring_to_front() = 0;
  virtual bool on_main_thread() const = 0;
  // Queues `work` for the main thread's event loop; it is dropped when the
  // window no longer exists by the time the loop reaches it.
  virtual void post_to_main_thread(std::function<void()> work) = 0;
};

}  // namespace velmora::app
