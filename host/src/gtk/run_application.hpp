#pragma once

// The platform's run operation: builds the window and its view, runs the
// start-up hook and then the event loop. Free of GTK types, so that main
// stays free of them too.

#include <string>

#include "app/config.hpp"
#include "app/exit_status.hpp"
#include "app/profile_folder_claim.hpp"

namespace velmora::gtk {

// The exit status of every start-up failure.
inline constexpr int start_up_failure_status = app::start_up_failure_status;

// Runs the application to its end and returns the process's exit status: 0
// when the window has closed or a quit signal arrived, 101 when start-up
// failed (after one report on the standard error stream). A first start's
// claim on the profile folder is served while the window is open and given
// up as soon as the loop ends.
int run_application(const app::Config& config, std::string invoke_key, std::string kept_argument,
                    app::FolderClaim claim);

}  // namespace velmora::gtk
