#include "os/automation_mode.hpp"

#include <unistd.h>

#include <string_view>

namespace velmora::os {
namespace {

constexpr std::string_view automation_prefix = "VELMORA_AUTOMATION=";
constexpr std::string_view inspector_prefix = "WEBKIT_INSPECTOR_SERVER=";

}  // namespace

bool automation_requested(const char* const* environment) {
  if (environment == nullptr) return false;
  for (const char* const* entry = environment; *entry != nullptr; ++entry) {
    const std::string_view text = *entry;
    // The first entry decides, later ones are never seen, as with getenv.
    if (text.starts_with(automation_prefix)) return text.substr(automation_prefix.size()) == "1";
  }
  return false;
}

bool automation_requested() { return automation_requested(environ); }

void close_inspector_unless_automation(char** environment) {
  if (environment == nullptr || automation_requested(environment)) return;
  // Every entry for the variable goes, the later ones moving up, as unsetenv
  // would do once the library has the environment.
  char** kept = environment;
  for (char** entry = environment; *entry != nullptr; ++entry) {
    if (!std::string_view(*entry).starts_with(inspector_prefix)) *kept++ = *entry;
  }
  *kept = nullptr;
}

}  // namespace velmora::os
