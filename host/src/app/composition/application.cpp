#include "app/composition/application.hpp"

#include <memory>
#include <ostream>
#include <string_view>
#include <utility>

#include "app/channel/channel.hpp"
#include "app/channel/dispatch.hpp"
#include "app/composition/setup_app.hpp"
#include "app/program/exit_status.hpp"
#include "app/program/shared_state.hpp"

namespace velmora::app {
namespace {

// Whether the program has been asked to leave: by a quit signal, by the
// closing of its window or by the end of its automation session. From then
// on the loop is not entered again and no later start's argument is taken.
class Leaving {
 public:
  explicit Leaving(Shell& shell) : shell_(shell) {}
  void request() {
    requested_ = true;
    shell_.quit_loop();
  }
  bool requested() const { return requested_; }

 private:
  Shell& shell_;
  bool requested_ = false;
};

// The application as the start-up hook and the hand-overs see it: the shared
// state, and window "main" for as long as it is open. Declared in the order
// of what outlives what: the window's channel reaches the shared state for
// every command, and the window holds the channel.
class RunningApplication final : public AppHandle {
 public:
  RunningApplication(const Config& config, std::string invoke_key, std::ostream& diagnostics)
      : channel_{
            .invoke_key = std::move(invoke_key),
            .origin = std::string(config.origin),
            .handler =
                [this](CommandCall call) { dispatch_command(shared_state_, std::move(call)); },
            .diagnostics = &diagnostics,
        } {}
  RunningApplication(const RunningApplication&) = delete;
  RunningApplication& operator=(const RunningApplication&) = delete;

  SharedState& shared_state() override { return shared_state_; }
  Window* find_window(std::string_view label) override {
    return window_ && window_open_ && window_->label() == label ? window_.get() : nullptr;
  }

  // Creates window "main" with its webview, lets WebDriver sessions drive it
  // when automation was asked for, and starts loading the start page. Its
  // closing, like the end of an automation session, makes the program leave.
  Result<void> open_main_window(Shell& shell, const Config& config, bool automation,
                                Leaving& leaving) {
    auto window =
        shell.create_window(config, config.windows.front(), channel_, automation, [this, &leaving] {
          window_open_ = false;
          leaving.request();
        });
    if (!window) return Error{window.error()};
    window_ = std::move(*window);
    window_open_ = true;
    if (automation) shell.serve_automation(config, [&leaving] { leaving.request(); });
    window_->load(std::string(config.start_url));
    return {};
  }

  void close_window() {
    window_open_ = false;
    window_.reset();
  }

 private:
  SharedState shared_state_;
  Channel channel_;
  std::unique_ptr<Window> window_;
  bool window_open_ = false;
};

// Later starts on the same profile folder hand their argument to the window
// from now on; nothing to watch when this start holds no listener.
std::unique_ptr<Watch> take_handovers(Shell& shell, FolderClaim& claim, Leaving& leaving,
                                      AppHandle& application) {
  if (!claim.listener) return nullptr;
  return shell.watch_handovers(*claim.listener, [&leaving, &application](const std::string& arg) {
    return !leaving.requested() && take_handed_over_argument(application, arg);
  });
}

}  // namespace

int run_application(Shell& shell, const Config& config, Launch launch, std::ostream& diagnostics) {
  auto start_up_failed = [&diagnostics](std::string_view error) {
    diagnostics << run_failure_prefix << error << '\n';
    return start_up_failure_status;
  };

  // The quit signals have been blocked since the process started and stay
  // blocked; one that arrived meanwhile is pending and reaches the watch as
  // soon as the loop runs.
  Leaving leaving(shell);
  auto quit_signal_watch = shell.watch_quit_signals([&leaving] { leaving.request(); });
  if (!quit_signal_watch) return start_up_failed(quit_signal_watch.error());

  if (auto opened = shell.open_display(config.identity); !opened) {
    return start_up_failed(opened.error());
  }
  if (auto made = shell.make_web_environment(config, launch.automation, diagnostics); !made) {
    return start_up_failed(made.error());
  }
  auto application =
      std::make_unique<RunningApplication>(config, std::move(launch.invoke_key), diagnostics);
  if (auto opened = application->open_main_window(shell, config, launch.automation, leaving);
      !opened) {
    return start_up_failed(opened.error());
  }
  // The hook runs before the loop, so no command and no asset request is
  // handled before it has returned.
  if (auto hooked = setup_app(*application, std::move(launch.kept_argument), launch.config_folder);
      !hooked) {
    diagnostics << hooked.error() << '\n';
    return start_up_failure_status;
  }
  std::unique_ptr<Watch> handovers = take_handovers(shell, launch.claim, leaving, *application);

  if (!leaving.requested()) shell.run_loop();

  // Leaving, in this order. The folder is given up first: a start from now
  // on runs as a first start instead of handing its argument to a program
  // that is on its way out.
  handovers.reset();
  release_profile_folder(launch.claim);
  // The window goes at once, then the web environment that its view held;
  // releasing that ends the webview's session, which writes what the page
  // stored. The process lingers unseen until that is done.
  application->close_window();
  shell.release_web_environment();
  shell.wait_for_storage();
  // The store goes with the shared state, once no window can call a command.
  // A quit signal from here on stays pending, which ends nothing early.
  application.reset();
  quit_signal_watch->reset();
  return normal_exit_status;
}

}  // namespace velmora::app
