#pragma once

// The GTK shell's run operation, free of GTK types so that main stays free
// of them too.

#include "app/composition/application.hpp"
#include "app/composition/config.hpp"

namespace velmora::gtk {

// Runs the application in a GTK window with a WebKit view and returns the
// process's exit status (see app::run_application).
int run_application(const app::Config& config, app::Launch launch);

}  // namespace velmora::gtk
