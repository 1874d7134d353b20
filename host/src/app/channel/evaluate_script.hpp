#pragma once

#include <string>

#include "app/window/window.hpp"

namespace velmora::app {

// Runs `script` in the window's top-level document: at once on the main
// thread, otherwise posted to the main thread's event loop.
void evaluate_script(Window& window, std::string script);

}  // namespace velmora::app
