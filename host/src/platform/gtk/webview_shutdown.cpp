#include "platform/gtk/webview_shutdown.hpp"

#include <utility>

#include "platform/child_processes.hpp"

namespace velmora::platform::gtk {
namespace {

// The network process ends within a few tens of milliseconds of its session;
// the limit only keeps a helper that never ends from holding the exit. It is
// well beyond the half-second write interval, so a helper that cannot be
// watched (the wait then runs to the limit) has still written.
constexpr gint64 helper_exit_limit_us = 2'000'000;
constexpr gulong poll_interval_us = 5'000;

}  // namespace

bool release_and_wait_for_storage(std::unique_ptr<HostWindow> window,
                                  GObjectPtr<WebKitWebContext> context) {
  // Every child of this process is one of WebKit's helpers; they are watched
  // before anything is let go, so that none is missed by ending first.
  const ChildProcesses helpers = ChildProcesses::running_now();
  // The view holds the context, and the context holds the data manager whose
  // release ends the network session; so the window goes first.
  window.reset();
  context.reset();
  const gint64 until = g_get_monotonic_time() + helper_exit_limit_us;
  for (;;) {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    if (helpers.all_ended()) return true;
    if (g_get_monotonic_time() >= until) return false;
    g_usleep(poll_interval_us);
  }
}

}  // namespace velmora::platform::gtk
