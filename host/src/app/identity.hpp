#pragma once

#include <string_view>

namespace velmora::app {

// The application's identifier. It names the directories that the host keeps
// in the user's folders, so it must never change between releases.
inline constexpr std::string_view application_identifier = "com.velmorazanthai.browser";

}  // namespace velmora::app
