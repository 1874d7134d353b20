#include "app/channel/evaluate_script.hpp"

#include <utility>

namespace velmora::app {

void evaluate_script(Window& window, std::string script) {
  if (window.on_main_thread()) {
    window.execute_script(script);
    return;
  }
  // The shell drops posted work whose window has gone, so the reference
  // is only used while the window exists.
  window.post_to_main_thread(
      [&window, script = std::move(script)] { window.execute_script(script); });
}

}  // namespace velmora::app
