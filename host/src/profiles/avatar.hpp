#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace velmora::profiles {

// The letters a profile's avatar may show: "T" (the default profile's) first,
// then the rest of the alphabet without I, O, Q and U. The page keeps one
// colour per letter, so the set must not change.
inline constexpr std::string_view AVATAR_LETTERS = "TABCDEFGHJKLMNPRSVWXYZ";

// The avatar of a profile created while the list holds `profile_count`.
inline std::string avatar_for_count(std::size_t profile_count) {
  return std::string(1, AVATAR_LETTERS[profile_count % AVATAR_LETTERS.size()]);
}

}  // namespace velmora::profiles
