/*
 * Decodes UTF-8 one character at a time. decode_utf8 is the single rule that both the validity
 * check and the lossy conversion step by, so they agree on what is well-formed and on how far an
 * ill-formed run reaches. utf8_first_char_length only reads the lead byte and trusts the text.
 */
#include "base/utf8.hpp"

namespace velmora {

Utf8Char decode_utf8(std::string_view text, std::size_t pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[pos + i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return {lead, 1, true};
  std::size_t length;
  std::uint32_t code_point;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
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
    // Continuation bytes 0x80 to 0xBF, the leads 0xC0 and 0xC1, and bytes 0xF5 and above each
    // count as one ill-formed byte.
    return {0, 1, false};
  }
  for (std::size_t i = 1; i < length; ++i) {
    // A sequence cut off by the end of the text is ill-formed with length i, the lead plus the
    // continuation bytes seen so far: E2 82 at the end gives length 2.
    if (pos + i >= text.size()) return {0, i, false};
    const unsigned char next = byte(i);
    // The offending byte is not counted, so the caller resumes at it.
    if (next < low || next > high) return {0, i, false};
    // Only the first continuation byte has a narrowed range.
    low = 0x80;
    high = 0xBF;
    // For E2 82 AC: 0x2, then (0x2<<6)|0x02 = 0x82, then (0x82<<6)|0x2C = 0x20AC.
    code_point = (code_point << 6) | (next & 0x3Fu);
  }
  return {code_point, length, true};
}

bool is_valid_utf8(std::string_view bytes) {
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    // Runs of ASCII are by far the most common content.
    while (pos < bytes.size() && static_cast<unsigned char>(bytes[pos]) < 0x80) ++pos;
    if (pos == bytes.size()) break;
    const Utf8Char decoded = decode_utf8(bytes, pos);
    if (!decoded.valid) return false;
    pos += decoded.length;
  }
  return true;
}

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    const Utf8Char decoded = decode_utf8(bytes, pos);
    if (decoded.valid) {
      out.append(bytes.substr(pos, decoded.length));
    } else {
      // One U+FFFD per maximal ill-formed subpart. The length is at least 1, so pos always
      // advances and the loop ends.
      out.append("\xEF\xBF\xBD");
    }
    pos += decoded.length;
  }
  return out;
}

std::size_t utf8_first_char_length(std::string_view text) {
  if (text.empty()) return 0;
  const auto lead = static_cast<unsigned char>(text[0]);
  std::size_t length = 1;
  if (lead >= 0xF0) {
    length = 4;
  } else if (lead >= 0xE0) {
    length = 3;
  } else if (lead >= 0xC0) {
    length = 2;
  }
  // Clamped so that a truncated last character never reaches past the text.
  return length < text.size() ? length : text.size();
}

}  // namespace velmora
