/*
 * Decodes UTF-8 one sequence at a time and builds validation, lossy repair and whitespace trimming
 * on that decoder. On failure, decode reports how many bytes the ill-formed prefix took.
 * is_valid_utf8 stops there, to_utf8_lossy writes one U+FFFD for each such prefix, and
 * trim_unicode_whitespace stops trimming at it.
 */
#include "profiles/utf8.hpp"

#include <cstdint>

namespace velmora::profiles {
namespace {

struct Decoded {
  std::uint32_t code_point;
  // For a well-formed sequence its length; otherwise the length of the
  // longest prefix that could still have begun one (at least 1).
  std::size_t length;
  bool valid;
};

// pos must be below text.size(). Example: E0 A0 80 builds the code point as 0, then 0x20, then
// 0x800, with length 3.
Decoded decode(std::string_view text, std::size_t pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[pos + i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return {lead, 1, true};
  std::size_t length;
  std::uint32_t code_point;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  // C0 and C1 could only encode overlong forms, and F5 to FF and the continuation bytes 80 to BF
  // cannot lead a sequence, so all of them fall to the last branch.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code_point = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code_point = lead & 0x0Fu;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code_point = lead & 0x07u;
    if (lead == 0xF0) low = 0x90;   // no overlong forms
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return {0, 1, false};
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (pos + i >= text.size()) return {0, i, false};
    const unsigned char next = byte(i);
    // Returning i leaves the offending byte unconsumed, so the next decode reads it as a possible
    // lead byte; E0 80 therefore gives two failures of length 1 each.
    if (next < low || next > high) return {0, i, false};
    low = 0x80;
    high = 0xBF;
    code_point = (code_point << 6) | (next & 0x3Fu);
  }
  return {code_point, length, true};
}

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

bool is_valid_utf8(std::string_view bytes) {
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    // Runs of ASCII are by far the most common content.
    while (pos < bytes.size() && static_cast<unsigned char>(bytes[pos]) < 0x80) ++pos;
    if (pos == bytes.size()) break;
    const Decoded decoded = decode(bytes, pos);
    if (!decoded.valid) return false;
    pos += decoded.length;
  }
  return true;
}

std::string to_utf8_lossy(std::string_view bytes) {
  std::string out;
  // This is only a first guess, since a one-byte failure becomes three output bytes.
  out.reserve(bytes.size());
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    const Decoded decoded = decode(bytes, pos);
    if (decoded.valid) {
      out.append(bytes.substr(pos, decoded.length));
    } else {
      out.append("\xEF\xBF\xBD");
    }
    pos += decoded.length;
  }
  return out;
}

std::string_view trim_unicode_whitespace(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const Decoded decoded = decode(text, begin);
    if (!decoded.valid || !is_white_space(decoded.code_point)) break;
    begin += decoded.length;
  }
  std::size_t end = text.size();
  // The guard keeps the backward scan out of what the forward scan already trimmed; an
  // all-whitespace text ends with begin equal to end and yields an empty view.
  while (end > begin) {
    const std::size_t start = previous_start(text, end);
    const Decoded decoded = decode(text, start);
    if (!decoded.valid || !is_white_space(decoded.code_point)) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

std::string path_text(const std::filesystem::path& path) { return to_utf8_lossy(path.native()); }

}  // namespace velmora::profiles
