// The host's entry: the start-up order and nothing else.

#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

#include "app/channel/invoke_key.hpp"
#include "app/composition/command_line.hpp"
#include "app/composition/config.hpp"
#include "app/composition/window_icon.hpp"
#include "app/handover/profile_folder_claim.hpp"
#include "app/origin/embedded_assets.hpp"
#include "app/program/exit_status.hpp"
#include "gtk/run_application.hpp"
#include "os/automation_mode.hpp"
#include "os/file_size_signal.hpp"
#include "os/folders.hpp"
#include "os/quit_signals.hpp"

namespace {

// The first step, before even the shared libraries' initialisers, which is
// before any thread but this one exists. Some initialisers start threads
// (JavaScriptCore's heap scavenger among them), and a thread inherits its
// creator's signal mask: one that did not block the quit signals would take
// them and die of them, and the process with it. A save past the file-size
// limit must fail, not end the program, whichever thread makes it. The
// environment is changed here too, while no other thread can be reading it.
// The loader calls each entry of .preinit_array with these arguments.
using PreinitStep = void (*)(int, char**, char**);
[[gnu::used, gnu::section(".preinit_array")]] const PreinitStep first_step =
    [](int, char**, char** environment) {
      velmora::os::block_quit_signals();
      velmora::os::ignore_file_size_signal();
      velmora::os::close_inspector_unless_automation(environment);
    };

}  // namespace

int main(int argc, char** argv) {
  using namespace velmora;

  // Only the first argument is read; the others are never examined.
  Result<std::string> kept = app::kept_argument(argc, argv);
  if (!kept) {
    std::cerr << kept.error() << '\n';
    return app::start_up_failure_status;
  }

  Result<std::string> invoke_key = app::make_invoke_key();
  if (!invoke_key) {
    // The error already says that generating the key failed.
    std::cerr << invoke_key.error() << '\n';
    return app::start_up_failure_status;
  }

  // One program per profile folder: a later start hands its argument to the
  // running program and ends here, before it makes a window or a store.
  const std::optional<std::filesystem::path> config_folder = os::config_home_folder();
  app::FolderClaim claim = app::claim_profile_folder(
      config_folder, app::holder_places(os::runtime_folder()), *kept, std::cerr);
  if (std::optional<int> status = app::exit_status_without_window(claim.role)) return *status;

  const bool automation = os::automation_requested();

  const app::Config config = app::make_config(
      app::EMBEDDED_ASSETS,
      app::WindowIcon{app::window_icon_size, app::window_icon_size, app::WINDOW_ICON_RGBA});
  return gtk::run_application(config, app::Launch{
                                          .invoke_key = std::move(*invoke_key),
                                          .kept_argument = std::move(*kept),
                                          .claim = std::move(claim),
                                          .config_folder = config_folder,
                                          .automation = automation,
                                      });
}
