/*
 * Trims Unicode White_Space from both ends of a UTF-8 text using base's decode_utf8. A forward
 * pass moves begin past leading spaces. A backward pass then steps to each character's start and
 * moves end back. Both passes stop at the first non-space or undecodable character.
 */
#include "profiles/whitespace.hpp"

#include <cstdint>

#include "base/utf8.hpp"

namespace velmora::profiles {
namespace {

bool is_white_space(std::uint32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// The start of the character that ends at `end` in valid UTF-8.
std::size_t previous_start(std::string_view text, std::size_t end) {
  std::size_t start = end - 1;
  while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
  return start;
}

}  // namespace

std::string_view trim_unicode_whitespace(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const Utf8Char decoded = decode_utf8(text, begin);
    if (!decoded.valid || !is_white_space(decoded.code_point)) break;
    begin += decoded.length;
  }
  std::size_t end = text.size();
  // Bounded by begin, so an all-space text yields an empty view.
  while (end > begin) {
    const std::size_t start = previous_start(text, end);
    const Utf8Char decoded = decode_utf8(text, start);
    if (!decoded.valid || !is_white_space(decoded.code_point)) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

}  // namespace velmora::profiles
