/*
 * Implements the start-up hook and the hand-over path. Both reach the page the same way: a launch
 * URL is turned into a script that sets window.__DEEP_LINK__ and fires "oauth-callback". Any other
 * argument is dropped without error. The hook also registers the profile store, which the
 * dispatcher later fetches from the shared state.
 */
#include "app/composition/setup_app.hpp"

#include <memory>
#include <utility>

#include "app/channel/evaluate_script.hpp"
#include "app/channel/script_string.hpp"
#include "app/composition/config.hpp"
#include "app/program/identity.hpp"
#include "profiles/store.hpp"

namespace velmora::app {

bool is_launch_url(std::string_view argument) { return argument.starts_with(launch_url_prefix); }

std::string launch_url_script(std::string_view url) {
  // The URL is escaped once, and the same literal fills both single-quoted places in the script.
  const std::string literal = escape_script_string(url);
  return "window.__DEEP_LINK__ = '" + literal +
         "'; window.dispatchEvent(new CustomEvent('oauth-callback', { detail: '" + literal +
         "' }))";
}

void hand_launch_url_to(Window& window, std::string_view argument) {
  if (is_launch_url(argument)) evaluate_script(window, launch_url_script(argument));
}

bool take_handed_over_argument(AppHandle& app, std::string_view argument) {
  Window* window = app.find_window(main_window_label);
  // Returning false means the later start gets no acknowledgement, since the shell sends one only
  // when this returns true.
  if (window == nullptr) return false;
  window->bring_to_front();
  hand_launch_url_to(*window, argument);
  return true;
}

Result<void> setup_app(AppHandle& app, std::string kept_argument,
                       const std::optional<std::filesystem::path>& config_folder) {
  // The check comes first, so a failed start registers no store.
  if (!config_folder) return Error{std::string(app_data_unresolved_text)};
  // The store lives in the shared state until the process ends. A store that
  // is somehow registered already stays; the hook carries on either way.
  (void)app.shared_state().manage(
      std::make_unique<profiles::ProfileManager>(*config_folder / application_identifier));

  // Without window "main" the kept argument is dropped, and start-up still succeeds.
  if (Window* window = app.find_window(main_window_label))
    hand_launch_url_to(*window, kept_argument);
  return {};
}

}  // namespace velmora::app
