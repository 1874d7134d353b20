#pragma once

// The end of the webview, in the order that keeps what the page stored.

#include <webkit2/webkit2.h>

#include <memory>

#include "platform/gtk/gobject_ptr.hpp"
#include "platform/gtk/host_window.hpp"

namespace velmora::platform::gtk {

// Lets go of the window with its view, then of the context with its website
// data manager, and waits until WebKit's helper processes have ended, for at
// most two seconds, running the main loop meanwhile. WebKit's network process
// writes the page's local storage only every half second, but writes the
// rest as its session ends and then exits; so when this returns true, the
// last value the page stored is on disk. False when the time ran out.
bool release_and_wait_for_storage(std::unique_ptr<HostWindow> window,
                                  GObjectPtr<WebKitWebContext> context);

}  // namespace velmora::platform::gtk
