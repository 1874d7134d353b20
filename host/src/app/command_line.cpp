/*
 * Checks UTF-8 by hand and keeps the program's first command-line argument only when that argument
 * is well formed.
 */
#include "app/command_line.hpp"

namespace velmora::app {

bool is_valid_utf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    // Lead bytes 0x80–0xc1 and 0xf5–0xff are rejected outright. The narrowed range for the second
    // byte rules out overlong forms, surrogates and code points above U+10FFFF; for example, 0xe0
    // 0x80 0x80 fails because 0x80 is below 0xa0.
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xbf;
    if (lead >= 0xc2 && lead <= 0xdf) {
      length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
      length = 3;
      if (lead == 0xe0) low = 0xa0;   // overlong
      if (lead == 0xed) high = 0x9f;  // surrogates
    } else if (lead >= 0xf0 && lead <= 0xf4) {
      length = 4;
      if (lead == 0xf0) low = 0x90;   // overlong
      if (lead == 0xf4) high = 0x8f;  // above U+10FFFF
    } else {
      return false;
    }
    // A sequence cut short by the end of the text fails here instead of reading past the end.
    if (text.size() - i < length) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      const unsigned char lo = k == 1 ? low : 0x80;
      const unsigned char hi = k == 1 ? high : 0xbf;
      if (next < lo || next > hi) return false;
    }
    i += length;
  }
  return true;
}

Result<std::string> kept_argument(int argc, const char* const* argv) {
  // A missing first argument gives an empty string, not an error.
  if (argc < 2 || argv[1] == nullptr) return std::string();
  std::string argument(argv[1]);
  if (!is_valid_utf8(argument)) {
    return Error{
        "failed to convert a command-line argument: the first argument is not valid UTF-8"};
  }
  return argument;
}

}  // namespace velmora::app
