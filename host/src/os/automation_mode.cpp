#include "os/automation_mode.hpp"

#include <cstdlib>
#include <string_view>

namespace velmora::os {
namespace {

constexpr std::string_view automation_entry = "VELMORA_AUTOMATION=1";
constexpr std::string_view inspector_prefix = "WEBKIT_INSPECTOR_SERVER=";

}  // namespace

bool automation_requested() {
  const char* value = std::getenv("VELMORA_AUTOMATION");
  return value != nullptr && std::string_view(value) == "1";
}

void close_inspector_unless_automation(char** environment) {
  if (environment == nullptr) return;
  for (char** entry = environment; *entry != nullptr; ++entry) {
    if (*entry == automation_entry) return;
  }
  // Every entry for the variable goes, the later ones moving up, as unsetenv
  // would do once the library has the environment.
  char** kept = environment;
  for (char** entry = environment; *entry != nullptr; ++entry) {
    if (!std::string_view(*entry).starts_with(inspector_prefix)) *kept++ = *entry;
  }
  *kept = nullptr;
}

}  // namespace velmora::os
