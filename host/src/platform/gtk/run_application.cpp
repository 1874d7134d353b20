#include "platform/gtk/run_application.hpp"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <iostream>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "app/channel.hpp"
#include "app/dispatch.hpp"
#include "app/exit_status.hpp"
#include "app/setup_app.hpp"
#include "platform/automation_mode.hpp"
#include "platform/folders.hpp"
#include "platform/gtk/automation.hpp"
#include "platform/gtk/handover_server.hpp"
#include "platform/gtk/host_window.hpp"
#include "platform/gtk/web_context.hpp"
#include "platform/gtk/webview_shutdown.hpp"
#include "platform/quit_signals.hpp"

namespace velmora::platform::gtk {
namespace {

int report_run_failure(std::string_view error) {
  std::cerr << "error while running the application: " << error << '\n';
  return start_up_failure_status;
}

// Whether the program has been asked to leave: by a quit signal, by the
// closing of its window or by the end of its automation session. From then
// on the loop is not entered again and no later start's argument is taken.
class Leaving {
 public:
  void request() {
    requested_ = true;
    if (gtk_main_level() > 0) gtk_main_quit();
  }
  bool requested() const { return requested_; }

 private:
  bool requested_ = false;
};

// The quit signals are this platform's quit messages: the loop ends and the
// process exits with status 0 after the usual shutdown.
gboolean on_quit_signal(gpointer leaving) {
  static_cast<Leaving*>(leaving)->request();
  return G_SOURCE_CONTINUE;
}

// GLib's handlers of the quit signals, for as long as this lives. They stay
// in place through the shutdown, so that a second signal cannot kill the
// process while it waits for the last local-storage commit. A signal may be
// dispatched while start-up runs the loop for a moment; the loop is then
// not entered at all.
class QuitSignalWatch {
 public:
  explicit QuitSignalWatch(Leaving& leaving) {
    for (int signal_number : quit_signals()) {
      sources_.push_back(g_unix_signal_add(signal_number, on_quit_signal, &leaving));
    }
  }
  ~QuitSignalWatch() {
    for (guint source : sources_) g_source_remove(source);
  }
  QuitSignalWatch(const QuitSignalWatch&) = delete;
  QuitSignalWatch& operator=(const QuitSignalWatch&) = delete;

 private:
  std::vector<guint> sources_;
};

}  // namespace

int run_application(const app::Config& config, std::string invoke_key, std::string kept_argument,
                    app::FolderClaim claim) {
  const bool automation = automation_requested();
  close_inspector_unless_automation(automation);

  // The quit signals have been blocked since the process started; one that
  // arrived meanwhile is pending and reaches GLib's handler as soon as they
  // are unblocked. Both happen before WebKit starts a child process, which
  // would inherit the blocked mask.
  Leaving leaving;
  QuitSignalWatch quit_signal_watch(leaving);
  unblock_quit_signals();

  const std::string identifier(config.identity.identifier);
  const std::string product_name(config.identity.product_name);
  // The program name is the window class the desktop entry matches.
  g_set_prgname(identifier.c_str());
  g_set_application_name(product_name.c_str());
  if (!gtk_init_check(nullptr, nullptr)) {
    return report_run_failure("cannot open a display (is DISPLAY or WAYLAND_DISPLAY set?)");
  }

  auto context = make_web_context(config, automation, std::cerr);
  if (!context) return report_run_failure(context.error());

  // The shared state outlives the window: the channel's handler reaches it
  // for every command.
  auto shared_state = std::make_unique<app::SharedState>();
  app::Channel channel{
      .invoke_key = std::move(invoke_key),
      .origin = std::string(config.origin),
      .handler = [state = shared_state.get()](
                     app::CommandCall call) { app::dispatch_command(*state, std::move(call)); },
      .diagnostics = &std::cerr,
  };

  const app::WindowConfig& window_config = config.windows.front();
  auto window = HostWindow::create(context->get(), config, window_config, channel, automation,
                                   [&leaving] { leaving.request(); });
  if (!window) return report_run_failure(window.error());
  if (automation) {
    serve_automation_sessions(context->get(), config, **window, [&leaving] { leaving.request(); });
  }
  (*window)->load(std::string(config.start_url));

  class StartingApplication final : public app::AppHandle {
   public:
    StartingApplication(app::SharedState& state, HostWindow& window)
        : state_(state), window_(window) {}
    app::SharedState& shared_state() override { return state_; }
    app::Window* find_window(std::string_view label) override {
      return window_.native_window() != nullptr && window_.label() == label ? &window_ : nullptr;
    }

   private:
    app::SharedState& state_;
    HostWindow& window_;
  } application(*shared_state, **window);

  auto hooked = app::setup_app(application, std::move(kept_argument), roaming_app_data_folder());
  if (!hooked) {
    std::cerr << hooked.error() << '\n';
    return start_up_failure_status;
  }

  // Later starts on the same profile folder hand their argument to this
  // window from now on.
  std::optional<HandoverServer> handovers;
  if (claim.listener) {
    handovers.emplace(*claim.listener, [&](const std::string& argument) {
      return !leaving.requested() && app::take_handed_over_argument(application, argument);
    });
  }

  if (!leaving.requested()) gtk_main();

  // The folder is given up before the wait below: a start from now on runs
  // as a first start instead of handing its argument to a program that is
  // on its way out.
  handovers.reset();
  claim.listener.reset();
  claim.lock.reset();
  // A sign-in stored just before closing is on disk before the process ends.
  release_and_wait_for_storage(std::move(*window), std::move(*context));
  return app::normal_exit_status;
}

}  // namespace velmora::platform::gtk
