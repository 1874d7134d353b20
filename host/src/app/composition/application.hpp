#pragma once

// The composition of a first start: it wires the command channel to the
// dispatcher, opens window "main" through the shell, runs the start-up hook,
// serves later starts' hand-overs while the window is open, and takes it all
// apart again in the order that the rest of the system needs.

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>

#include "app/composition/config.hpp"
#include "app/composition/shell.hpp"
#include "app/handover/profile_folder_claim.hpp"

namespace velmora::app {

// What a start that goes on to open the window brings along.
struct Launch {
  std::string invoke_key;     // the per-run key, made before any window exists
  std::string kept_argument;  // the first command-line argument, or the empty text
  FolderClaim claim;          // given up as soon as the event loop ends
  // The user's configuration folder, where the profile store lives; empty
  // when it cannot be resolved.
  std::optional<std::filesystem::path> config_folder;
  bool automation = false;  // whether a WebDriver client may drive the window
};

// The text that starts the report of a shell that cannot start.
inline constexpr std::string_view run_failure_prefix = "error while running the application: ";

// Runs the application to its end and returns the process's exit status:
// normal_exit_status when the window has closed, a quit signal arrived or
// the automation session ended; start_up_failure_status when start-up
// failed, after one line on `diagnostics`.
int run_application(Shell& shell, const Config& config, Launch launch, std::ostream& diagnostics);

}  // namespace velmora::app
