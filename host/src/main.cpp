// The host's entry: the start-up order and nothing else.

#include <iostream>
#include <string>

#include "app/command_line.hpp"
#include "app/config.hpp"
#include "app/embedded_assets.hpp"
#include "app/invoke_key.hpp"
#include "app/window_icon.hpp"
#include "platform/gtk/run_application.hpp"

int main(int argc, char** argv) {
  using namespace velmora;

  // Only the first argument is read; the others are never examined.
  Result<std::string> kept = app::kept_argument(argc, argv);
  if (!kept) {
    std::cerr << kept.error() << '\n';
    return platform::gtk::start_up_failure_status;
  }

  Result<std::string> invoke_key = app::make_invoke_key();
  if (!invoke_key) {
    std::cerr << "failed to generate invoke key: " << invoke_key.error() << '\n';
    return platform::gtk::start_up_failure_status;
  }

  const app::Config config = app::make_config(
      app::EMBEDDED_ASSETS,
      app::WindowIcon{app::window_icon_size, app::window_icon_size, app::WINDOW_ICON_RGBA});
  return platform::gtk::run_application(config, std::move(*invoke_key), std::move(*kept));
}
