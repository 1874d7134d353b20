#pragma once

// WebDriver sessions: a client drives the window's own view, and the program
// ends with the session.

#include <webkit2/webkit2.h>

#include <functional>

#include "app/composition/config.hpp"
#include "gtk/host_window.hpp"

namespace velmora::gtk {

// Answers every automation session of `context` with `window`'s view, or
// with none once the window is gone, and calls `on_closing` when a session is
// about to close, which ends the program. The handlers end with the context;
// `config` and `on_closing`'s targets must outlive it.
void serve_automation_sessions(WebKitWebContext* context, const app::Config& config,
                               HostWindow& window, std::function<void()> on_closing);

}  // namespace velmora::gtk
