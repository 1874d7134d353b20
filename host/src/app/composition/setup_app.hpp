#pragma once

// The start-up hook: runs once between the creation of window "main" and the
// start of the event loop. It builds the profile store, registers it in the
// application's shared state and hands a launch URL to the page.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/program/shared_state.hpp"
#include "app/window/window.hpp"
#include "base/result.hpp"

namespace velmora::app {

// What the hook sees of the application being started.
class AppHandle {
 public:
  virtual ~AppHandle() = default;
  virtual SharedState& shared_state() = 0;
  // The window with this label, or nullptr.
  virtual Window* find_window(std::string_view label) = 0;
};

inline constexpr std::string_view launch_url_prefix = "velmora-browser://";
inline constexpr std::string_view app_data_unresolved_text = "Failed to resolve app data dir";

// True when `argument` begins with the launch-URL prefix, byte for byte.
bool is_launch_url(std::string_view argument);

// The script that hands `url` to the page: it stores the URL in
// window.__DEEP_LINK__ and dispatches an "oauth-callback" event carrying it.
std::string launch_url_script(std::string_view url);

// Evaluates the launch-URL script once in `window` when `argument` is a
// launch URL; any other argument is ignored.
void hand_launch_url_to(Window& window, std::string_view argument);

// Takes the argument that a later start handed over: brings window "main" to
// the front and hands a launch URL to its page as start-up does. False, and
// nothing done, when the window is gone, as it is once the program is on its
// way out.
bool take_handed_over_argument(AppHandle& app, std::string_view argument);

// Builds the profile store in `config_folder` (the user's configuration
// folder, $XDG_CONFIG_HOME or its fallback; empty when it cannot be
// resolved), registers it, and evaluates the launch-URL script once in window
// "main" when `kept_argument` is a launch URL. Fails only with
// app_data_unresolved_text, which start-up turns into exit status 101.
Result<void> setup_app(AppHandle& app, std::string kept_argument,
                       const std::optional<std::filesystem::path>& config_folder);

}  // namespace velmora::app
