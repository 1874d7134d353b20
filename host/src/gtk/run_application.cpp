/*
 * Builds a GTK shell on the stack and hands it to the shared run, returning that run's exit
 * status.
 */
#include "gtk/run_application.hpp"

#include <iostream>
#include <utility>

#include "gtk/shell.hpp"

namespace velmora::gtk {

int run_application(const app::Config& config, app::Launch launch) {
  Shell shell;
  return app::run_application(shell, config, std::move(launch), std::cerr);
}

}  // namespace velmora::gtk
