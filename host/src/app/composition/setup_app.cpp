#include "app/composition/setup_app.hpp"

#include <cstdio>
#include <memory>
#include <utility>

#include "app/channel/evaluate_script.hpp"
#include "app/composition/config.hpp"
#include "app/composition/identity.hpp"
#include "profiles/store.hpp"

namespace velmora::app {

bool is_launch_url(std::string_view argument) { return argument.starts_with(launch_url_prefix); }

std::string escape_script_string(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    switch (byte) {
      case '\\':
        out += "\\\\";
        continue;
      case '\'':
        out += "\\'";
        continue;
      case '"':
        out += "\\\"";
        continue;
      case '\n':
        out += "\\n";
        continue;
      case '\r':
        out += "\\r";
        continue;
      default:
        break;
    }
    if (byte < 0x20 || byte == 0x7f) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02x", byte);
      out += escape;
      continue;
    }
    // U+2028 and U+2029 (E2 80 A8/A9) end a line inside a script string in
    // older engines and in every JSON-to-script path; always write them as
    // escapes.
    if (byte == 0xe2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
        (static_cast<unsigned char>(text[i + 2]) == 0xa8 ||
         static_cast<unsigned char>(text[i + 2]) == 0xa9)) {
      out += static_cast<unsigned char>(text[i + 2]) == 0xa8 ? "\\u2028" : "\\u2029";
      i += 2;
      continue;
    }
    out += text[i];
  }
  return out;
}

std::string launch_url_script(std::string_view url) {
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
  if (window == nullptr) return false;
  window->bring_to_front();
  hand_launch_url_to(*window, argument);
  return true;
}

Result<void> setup_app(AppHandle& app, std::string kept_argument,
                       const std::optional<std::filesystem::path>& config_folder) {
  if (!config_folder) return Error{std::string(app_data_unresolved_text)};
  // The store lives in the shared state until the process ends. A store that
  // is somehow registered already stays; the hook carries on either way.
  (void)app.shared_state().manage(
      std::make_unique<profiles::ProfileManager>(*config_folder / application_identifier));

  if (Window* window = app.find_window(main_window_label))
    hand_launch_url_to(*window, kept_argument);
  return {};
}

}  // namespace velmora::app
