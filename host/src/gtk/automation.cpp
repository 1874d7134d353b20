#include "gtk/automation.hpp"

#include <string>
#include <utility>

namespace velmora::gtk {
namespace {

struct AutomationTarget {
  const app::Config* config;
  HostWindow* window;
  std::function<void()> on_closing;
};

WebKitWebView* create_web_view(WebKitAutomationSession*, gpointer data) {
  // The client gets the one existing view instead of a new window.
  return static_cast<AutomationTarget*>(data)->window->web_view();
}

void will_close(WebKitAutomationSession*, gpointer data) {
  static_cast<AutomationTarget*>(data)->on_closing();
}

void automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  const auto* target = static_cast<AutomationTarget*>(data);
  const app::Identity& identity = target->config->identity;
  WebKitApplicationInfo* info = webkit_application_info_new();
  // WebDriver reports this as the browser's name and version.
  webkit_application_info_set_name(info, "velmora-browser");
  webkit_application_info_set_version(info, static_cast<guint64>(identity.version_major),
                                      static_cast<guint64>(identity.version_minor),
                                      static_cast<guint64>(identity.version_patch));
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(create_web_view), data);
  g_signal_connect(session, "will-close", G_CALLBACK(will_close), data);
}

}  // namespace

void serve_automation_sessions(WebKitWebContext* context, const app::Config& config,
                               HostWindow& window, std::function<void()> on_closing) {
  auto* target = new AutomationTarget{&config, &window, std::move(on_closing)};
  g_signal_connect_data(
      context, "automation-started", G_CALLBACK(automation_started), target,
      [](gpointer data, GClosure*) { delete static_cast<AutomationTarget*>(data); },
      GConnectFlags(0));
}

}  // namespace velmora::gtk
