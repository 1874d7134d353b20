#include "gtk/automation.hpp"

#include <atomic>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gtk/signal_connection.hpp"

namespace velmora::gtk {
namespace {

// Lives as long as the context's handler, which the context drops when it is
// finalized. The window may go first: it clears `window_alive` as it goes.
struct AutomationTarget {
  const app::Config* config;
  HostWindow* window;
  std::shared_ptr<const std::atomic<bool>> window_alive;
  std::function<void()> on_closing;
  // A session may outlive its context; its handlers end with this target.
  std::vector<SignalConnection> session_handlers;
};

WebKitWebView* create_web_view(WebKitAutomationSession*, gpointer data) {
  // The client gets the one existing view instead of a new window, and no
  // view at all once the window is gone.
  const auto* target = static_cast<AutomationTarget*>(data);
  return target->window_alive->load() ? target->window->web_view() : nullptr;
}

void will_close(WebKitAutomationSession*, gpointer data) {
  static_cast<AutomationTarget*>(data)->on_closing();
}

void automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  auto* target = static_cast<AutomationTarget*>(data);
  const app::Identity& identity = target->config->identity;
  g_autoptr(WebKitApplicationInfo) info = webkit_application_info_new();
  // WebDriver reports this as the browser's name and version.
  webkit_application_info_set_name(info, "velmora-browser");
  webkit_application_info_set_version(info, static_cast<guint64>(identity.version_major),
                                      static_cast<guint64>(identity.version_minor),
                                      static_cast<guint64>(identity.version_patch));
  webkit_automation_session_set_application_info(session, info);
  target->session_handlers.emplace_back(session, "create-web-view", G_CALLBACK(create_web_view),
                                        target);
  target->session_handlers.emplace_back(session, "will-close", G_CALLBACK(will_close), target);
}

}  // namespace

void serve_automation_sessions(WebKitWebContext* context, const app::Config& config,
                               HostWindow& window, std::function<void()> on_closing) {
  auto* target =
      new AutomationTarget{&config, &window, window.liveness(), std::move(on_closing), {}};
  g_signal_connect_data(
      context, "automation-started", G_CALLBACK(automation_started), target,
      [](gpointer data, GClosure*) { delete static_cast<AutomationTarget*>(data); },
      GConnectFlags(0));
}

}  // namespace velmora::gtk
