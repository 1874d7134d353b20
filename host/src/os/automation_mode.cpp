#include "os/automation_mode.hpp"

#include <cstdlib>
#include <string_view>

namespace velmora::os {

bool automation_requested() {
  const char* value = std::getenv("VELMORA_AUTOMATION");
  return value != nullptr && std::string_view(value) == "1";
}

void close_inspector_unless_automation(bool automation) {
  if (!automation) ::unsetenv("WEBKIT_INSPECTOR_SERVER");
}

}  // namespace velmora::os
