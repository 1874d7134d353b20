#include "app/channel/script_string.hpp"

#include "base/utf8.hpp"

namespace velmora::app {
namespace {

// The escape of an ASCII character that a literal cannot hold as it is, or
// nothing.
std::string_view ascii_escape(unsigned char c, char (&buffer)[5]) {
  switch (c) {
    case '\\':
      return "\\\\";
    case '\'':
      return "\\'";
    case '"':
      return "\\\"";
    case '\n':
      return "\\n";
    case '\r':
      return "\\r";
    default:
      break;
  }
  if (c >= 0x20 && c != 0x7f) return {};
  static constexpr char hex[] = "0123456789abcdef";
  buffer[0] = '\\';
  buffer[1] = 'x';
  buffer[2] = hex[c >> 4];
  buffer[3] = hex[c & 0x0f];
  return std::string_view(buffer, 4);
}

}  // namespace

std::string escape_script_string(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  // Runs of characters that stand as they are are copied whole.
  std::size_t plain_from = 0;
  auto replace = [&](std::size_t at, std::size_t length, std::string_view with) {
    out.append(text.substr(plain_from, at - plain_from));
    out.append(with);
    plain_from = at + length;
  };
  char buffer[5];
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      if (const std::string_view escape = ascii_escape(byte, buffer); !escape.empty()) {
        replace(i, 1, escape);
      }
      ++i;
      continue;
    }
    const Utf8Char c = decode_utf8(text, i);
    if (!c.valid) {
      replace(i, c.length, "\xef\xbf\xbd");
    } else if (c.code_point == 0x2028 || c.code_point == 0x2029) {
      // The engine takes these two inside a literal, but they end a line for
      // anything that reads the script as lines.
      replace(i, c.length, c.code_point == 0x2028 ? "\\u2028" : "\\u2029");
    }
    i += c.length;
  }
  out.append(text.substr(plain_from));
  return out;
}

std::string script_string_literal(std::string_view text) {
  std::string literal;
  literal.reserve(text.size() + 10);
  literal += '"';
  literal += escape_script_string(text);
  literal += '"';
  return literal;
}

}  // namespace velmora::app
