#pragma once

// Reading bytes as UTF-8 text the forgiving way: every ill-formed sequence
// becomes U+FFFD instead of failing the whole text.

#include <string>
#include <string_view>

namespace velmora::app {

// The bytes as well-formed UTF-8, each maximal ill-formed subpart replaced by
// U+FFFD (the substitution that the Unicode Standard recommends).
std::string utf8_lossy(std::string_view bytes);

// The length in bytes of the first character of well-formed UTF-8 `text`
// (0 when it is empty).
std::size_t utf8_first_char_length(std::string_view text);

}  // namespace velmora::app
