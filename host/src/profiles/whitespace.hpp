#pragma once

// The trimming of the `active_profile` file's content: a hand edit may leave
// any kind of space or line end around the id.

#include <string_view>

namespace velmora::profiles {

// The text without characters of the Unicode White_Space property at either
// end. The text must be valid UTF-8.
std::string_view trim_unicode_whitespace(std::string_view text);

}  // namespace velmora::profiles
