#pragma once

// UTF-8 decoding shared by every reader of outside bytes: the JSON reader,
// the profile files and paths, and the private origin's request paths.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace velmora {

struct Utf8Char {
  std::uint32_t code_point;
  // For a well-formed sequence its length; otherwise the length of the
  // maximal ill-formed subpart (at least 1), which counts as one replacement.
  std::size_t length;
  bool valid;
};

// Decodes the character at text[pos] (pos < text.size()): no overlong forms,
// no surrogates, nothing above U+10FFFF.
Utf8Char decode_utf8(std::string_view text, std::size_t pos);

bool is_valid_utf8(std::string_view bytes);

// The bytes as well-formed UTF-8, each maximal ill-formed subpart replaced by
// U+FFFD (the substitution that the Unicode Standard recommends).
std::string utf8_lossy(std::string_view bytes);

// The length in bytes of the first character of well-formed UTF-8 `text`
// (0 when it is empty).
std::size_t utf8_first_char_length(std::string_view text);

}  // namespace velmora
