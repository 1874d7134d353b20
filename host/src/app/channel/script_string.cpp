#include "app/channel/script_string.hpp"

#include <cstdio>

#include "base/utf8.hpp"

namespace velmora::app {

std::string escape_script_string(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (std::size_t i = 0; i < text.size();) {
    const Utf8Char c = decode_utf8(text, i);
    const std::string_view bytes = text.substr(i, c.length);
    i += c.length;
    if (!c.valid) {
      out += "\xef\xbf\xbd";
      continue;
    }
    switch (c.code_point) {
      case '\\':
        out += "\\\\";
        continue;
      case '\'':
        out += "\\'";
        continue;
      case '"':
        out += "\\\"";
        continue;
      case '\n':
        out += "\\n";
        continue;
      case '\r':
        out += "\\r";
        continue;
      // The engine takes these two inside a literal, but they end a line for
      // anything that reads the script as lines.
      case 0x2028:
        out += "\\u2028";
        continue;
      case 0x2029:
        out += "\\u2029";
        continue;
      default:
        break;
    }
    if (c.code_point < 0x20 || c.code_point == 0x7f) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02x", static_cast<unsigned>(c.code_point));
      out += escape;
      continue;
    }
    out += bytes;
  }
  return out;
}

std::string script_string_literal(std::string_view text) {
  return "\"" + escape_script_string(text) + "\"";
}

}  // namespace velmora::app
