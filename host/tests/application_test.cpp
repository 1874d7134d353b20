// The composition against a shell that records what it is asked to do: the
// start-up order, the failures, the hand-overs and the order of leaving.

#include "app/composition/application.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/channel/channel.hpp"
#include "app/composition/setup_app.hpp"
#include "app/program/exit_status.hpp"
#include "app/program/identity.hpp"
#include "fake_window.hpp"
#include "nlohmann/json.hpp"
#include "os/folder_lock.hpp"
#include "profile_test_support.hpp"

namespace velmora::app {
namespace {

using Log = std::vector<std::string>;

// Logs "window closed" when destroyed, so the log shows when the application lets go of its
// window.
class LoggedWindow final : public testing::FakeWindow {
 public:
  explicit LoggedWindow(Log& log) : log_(log) {}
  ~LoggedWindow() override { log_.push_back("window closed"); }

 private:
  // Refers to the shell's log, which must outlive this window.
  Log& log_;
};

// Logs "<name> gone" when destroyed, so the log shows the order in which the application drops
// each watch.
class LoggedWatch final : public Watch {
 public:
  LoggedWatch(Log& log, std::string name) : log_(log), name_(std::move(name)) {}
  ~LoggedWatch() override { log_.push_back(name_ + " gone"); }

 private:
  Log& log_;
  std::string name_;
};

// Records every call, fails the step it is told to, and runs `in_loop`
// (or `in_web_environment`) where the real shell would dispatch events.
class FakeShell final : public Shell {
 public:
  Log log;
  // The step with this name returns the error "no <name>" after it is logged.
  std::string failing_step;
  // Hooks that stand in for events dispatched during make_web_environment, run_loop and
  // wait_for_storage.
  std::function<void()> in_web_environment, in_loop, in_storage_wait;
  // Callbacks the application registers; tests call them to act as a quit signal, a closed window
  // or an ending automation session.
  std::function<void()> quit, closed, session_closing;
  std::function<bool(const std::string&)> take;
  // Set by create_window and not owned; run_loop dereferences window, so it needs a created
  // window.
  const Channel* channel = nullptr;
  LoggedWindow* window = nullptr;
  // quit_loop logs only while this is set, so a quit before the loop leaves no "quit loop" entry.
  bool loop_running = false;

  Result<std::unique_ptr<Watch>> watch_quit_signals(std::function<void()> on_quit) override {
    // On failure, no callback is stored and no watch is made, so no "quit signal watch gone"
    // follows.
    if (auto made = step("watch quit signals"); !made) return Error{made.error()};
    quit = std::move(on_quit);
    return std::unique_ptr<Watch>(std::make_unique<LoggedWatch>(log, "quit signal watch"));
  }
  Result<void> open_display(const Identity&) override { return step("open display"); }
  Result<void> make_web_environment(const Config&, bool, std::ostream&) override {
    // The hook runs before the step is logged or failed.
    if (in_web_environment) in_web_environment();
    return step("make web environment");
  }
  void release_web_environment() override { log.push_back("release web environment"); }
  Result<std::unique_ptr<Window>> create_window(const Config&, const WindowConfig& window_config,
                                                const Channel& window_channel, bool,
                                                std::function<void()> on_closed) override {
    if (auto made = step("create window " + std::string(window_config.label)); !made) {
      return Error{made.error()};
    }
    auto made = std::make_unique<LoggedWindow>(log);
    window = made.get();
    channel = &window_channel;
    closed = std::move(on_closed);
    return std::unique_ptr<Window>(std::move(made));
  }
  void serve_automation(const Config&, std::function<void()> on_session_closing) override {
    log.push_back("serve automation");
    session_closing = std::move(on_session_closing);
  }
  std::unique_ptr<Watch> watch_handovers(os::LocalListener&,
                                         std::function<bool(const std::string&)> on_take) override {
    log.push_back("watch hand-overs");
    take = std::move(on_take);
    return std::make_unique<LoggedWatch>(log, "hand-over watch");
  }
  void run_loop() override {
    // The counts show what the application did to the window before handing control to the loop.
    log.push_back("run loop (" + std::to_string(window->loads.size()) + " load, " +
                  std::to_string(window->scripts.size()) + " script)");
    loop_running = true;
    if (in_loop) in_loop();
  }
  void quit_loop() override {
    if (loop_running) log.push_back("quit loop");
    loop_running = false;
  }
  void wait_for_storage() override {
    log.push_back("wait for storage");
    if (in_storage_wait) in_storage_wait();
  }

 private:
  // Logs the step before deciding, so a failed step still appears in the log.
  Result<void> step(const std::string& name) {
    log.push_back(name);
    if (name == failing_step) return Error{"no " + name};
    return {};
  }
};

class ApplicationTest : public ::testing::Test {
 protected:
  ApplicationTest() : config(make_config({}, WindowIcon{})) {}

  // A first start's claim, as the profile folder claim makes it.
  FolderClaim first_start_claim() {
    FolderClaim claim;
    claim.role = StartRole::first;
    // Takes the folder lock and listens on instance.socket, as a first start's claim holds both.
    claim.lock = std::move(os::try_lock_folder(dir.root()).lock);
    claim.listener = os::LocalListener::listen_at(dir.root() / "instance.socket").value();
    return claim;
  }

  // A launch whose store lives in `config_folder`, or nowhere.
  static Launch launch_with(std::optional<std::filesystem::path> config_folder,
                            FolderClaim claim = {}) {
    // No invoke key and automation on; the claim is empty unless one is passed.
    Launch launch;
    launch.claim = std::move(claim);
    launch.config_folder = std::move(config_folder);
    launch.automation = true;
    return launch;
  }

  int run(FolderClaim claim, std::string kept_argument = "", bool automation = false) {
    // Uses the fixture's shell and diagnostics, with the store's folder under dir/config.
    return run_application(shell, config,
                           Launch{
                               .invoke_key = "key",
                               .kept_argument = std::move(kept_argument),
                               .claim = std::move(claim),
                               .config_folder = dir.root() / "config",
                               .automation = automation,
                           },
                           diagnostics);
  }

  profiles::testing::TempDir dir;
  Config config;
  FakeShell shell;
  std::ostringstream diagnostics;
};

TEST_F(ApplicationTest, StartsInOrderServesCommandsAndLeavesInOrder) {
  // Runs as the loop: sends a get_profiles command through the channel, checks its answer, then
  // closes the window to end the run.
  shell.in_loop = [&] {
    // The hook has built the store in the configuration folder, and the
    // channel reaches it with this run's key.
    EXPECT_TRUE(std::filesystem::is_directory(dir.root() / "config" / application_identifier));
    ASSERT_EQ(shell.channel->invoke_key, "key");
    EXPECT_EQ(shell.channel->origin, config.origin);
    const nlohmann::json message = {
        {"cmd", "get_profiles"}, {"callback", 1}, {"error", 2}, {"__HOST_INVOKE_KEY__", "key"}};
    handle_command_message(*shell.channel, *shell.window, message.dump());
    // The first script was sent before the loop, as the log's "1 script" shows; the second is the
    // answer to callback 1.
    ASSERT_EQ(shell.window->scripts.size(), 2u);
    EXPECT_NE(shell.window->scripts[1].find("\"id\":\"default\""), std::string::npos);
    shell.closed();
  };
  // Runs while the program waits for storage: its folder lock and socket must already be gone.
  shell.in_storage_wait = [&] {
    // Later starts find the folder free while this program still lingers.
    EXPECT_TRUE(os::try_lock_folder(dir.root()).lock.has_value());
    EXPECT_FALSE(std::filesystem::exists(dir.root() / "instance.socket"));
  };

  // The kept argument is a launch URL, and automation on adds "serve automation" to the log.
  EXPECT_EQ(run(first_start_claim(), "velmora-browser://x", true), normal_exit_status);

  // Leaving undoes the start in reverse: the hand-over watch goes first, then the window and the
  // web environment, and the quit signal watch goes last.
  const Log expected = {"watch quit signals", "open display", "make web environment",
                        "create window main", "serve automation", "watch hand-overs",
                        // The start page is loading and the launch URL handed
                        // over before the loop runs.
                        "run loop (1 load, 1 script)", "quit loop", "hand-over watch gone",
                        "window closed", "release web environment", "wait for storage",
                        "quit signal watch gone"};
  EXPECT_EQ(shell.log, expected);
  EXPECT_TRUE(diagnostics.str().empty()) << diagnostics.str();
}

TEST_F(ApplicationTest, EachStartUpFailureReportsOnceAndEndsWith101) {
  const std::string prefix(run_failure_prefix);
  struct Case {
    std::string failing_step;
    std::string report;
    // When the quit signal watch itself fails, it is never made, so that case ends on the failed
    // step instead.
    std::string last_step = "quit signal watch gone";
  };
  for (const Case& c : std::vector<Case>{
           {"watch quit signals", prefix + "no watch quit signals\n", "watch quit signals"},
           {"open display", prefix + "no open display\n"},
           {"make web environment", prefix + "no make web environment\n"},
           {"create window main", prefix + "no create window main\n"},
       }) {
    FakeShell failing;
    failing.failing_step = c.failing_step;
    std::ostringstream report;
    // A fresh shell for each case, with no folder claim.
    const int status = run_application(failing, config, launch_with(dir.root()), report);
    EXPECT_EQ(status, start_up_failure_status) << c.failing_step;
    EXPECT_EQ(report.str(), c.report);
    EXPECT_EQ(failing.log.back(), c.last_step) << c.failing_step;
    // A failed start never waits for storage.
    EXPECT_EQ(std::count(failing.log.begin(), failing.log.end(), "wait for storage"), 0);
  }

  // An unresolved configuration folder stops the start-up hook.
  std::ostringstream report;
  EXPECT_EQ(run_application(shell, config, launch_with(std::nullopt), report),
            start_up_failure_status);
  EXPECT_EQ(report.str(), std::string(app_data_unresolved_text) + "\n");
  EXPECT_EQ(std::count_if(shell.log.begin(), shell.log.end(),
                          [](const std::string& entry) { return entry.starts_with("run loop"); }),
            0);
}

TEST_F(ApplicationTest, AQuitSignalDuringStartUpSkipsTheLoopButNotTheShutdown) {
  // The quit arrives while the web environment is being made, before any loop runs.
  shell.in_web_environment = [&] { shell.quit(); };
  EXPECT_EQ(run(first_start_claim()), normal_exit_status);
  // There are no "run loop" or "quit loop" entries, and no "serve automation" since automation is
  // off, yet hand-overs are watched and every teardown step still runs.
  const Log expected = {"watch quit signals",   "open display",
                        "make web environment", "create window main",
                        "watch hand-overs",     "hand-over watch gone",
                        "window closed",        "release web environment",
                        "wait for storage",     "quit signal watch gone"};
  EXPECT_EQ(shell.log, expected);
}

// Each of the three ways out must stop the loop and make later hand-overs refuse without touching
// the window.
TEST_F(ApplicationTest, HandOversAreTakenOnlyUntilTheProgramBeginsToLeave) {
  struct Case {
    const char* what;
    std::function<void(FakeShell&)> leave;
  };
  for (const Case& c : std::vector<Case>{
           {"window closed", [](FakeShell& s) { s.closed(); }},
           {"quit signal", [](FakeShell& s) { s.quit(); }},
           {"automation session ended", [](FakeShell& s) { s.session_closing(); }},
       }) {
    FakeShell leaving;
    leaving.in_loop = [&] {
      // Before leaving, a hand-over is taken: the window comes to the front once and gets one
      // script holding the URL.
      EXPECT_TRUE(leaving.take("velmora-browser://later")) << c.what;
      EXPECT_EQ(leaving.window->brought_to_front, 1) << c.what;
      ASSERT_EQ(leaving.window->scripts.size(), 1u);
      EXPECT_NE(leaving.window->scripts[0].find("velmora-browser://later"), std::string::npos);

      c.leave(leaving);
      EXPECT_FALSE(leaving.loop_running) << c.what;
      // After leaving, take returns false and the front count stays at 1.
      EXPECT_FALSE(leaving.take("velmora-browser://too-late")) << c.what;
      EXPECT_EQ(leaving.window->brought_to_front, 1) << c.what;
    };
    profiles::testing::TempDir folder;
    // A listener alone, with no lock or role, is enough for hand-overs to be watched.
    FolderClaim claim;
    claim.listener = os::LocalListener::listen_at(folder.root() / "socket").value();
    std::ostringstream report;
    EXPECT_EQ(
        run_application(leaving, config, launch_with(folder.root(), std::move(claim)), report),
        normal_exit_status)
        << c.what;
  }
}

}  // namespace
}  // namespace velmora::app
