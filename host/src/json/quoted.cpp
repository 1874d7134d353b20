/*
 * Escapes strings for JSON with a 256-entry table built at compile time. append_quoted copies each
 * run of bytes that needs no escape in one append and sends only the flagged bytes through
 * append_escape. quoted_lossy repairs ill-formed UTF-8 first.
 */
#include "json/quoted.hpp"

#include <array>

#include "base/utf8.hpp"

namespace velmora::json {
namespace {

constexpr std::array<bool, 256> make_escape_table() {
  std::array<bool, 256> table{};
  for (int c = 0; c < 0x20; ++c) table[c] = true;
  table['"'] = true;
  table['\\'] = true;
  return table;
}

constexpr std::array<bool, 256> needs_escape = make_escape_table();

void append_escape(std::string& out, unsigned char c) {
  switch (c) {
    case '"':
      out.append("\\\"");
      return;
    case '\\':
      out.append("\\\\");
      return;
    case '\b':
      out.append("\\b");
      return;
    case '\t':
      out.append("\\t");
      return;
    case '\n':
      out.append("\\n");
      return;
    case '\f':
      out.append("\\f");
      return;
    case '\r':
      out.append("\\r");
      return;
    default: {
      static constexpr char hex[] = "0123456789abcdef";
      const char escape[6] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 0x0F]};
      out.append(escape, sizeof escape);
    }
  }
}

}  // namespace

void append_quoted(std::string& out, std::string_view text) {
  out.push_back('"');
  std::size_t plain_from = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (!needs_escape[c]) continue;
    // Flush the plain run before this byte. Bytes 0x80 and above are never flagged, so multibyte
    // UTF-8 passes through untouched.
    out.append(text.data() + plain_from, i - plain_from);
    append_escape(out, c);
    plain_from = i + 1;
  }
  out.append(text.data() + plain_from, text.size() - plain_from);
  out.push_back('"');
}

std::string quoted_lossy(std::string_view text) {
  std::string out;
  if (is_valid_utf8(text)) {
    append_quoted(out, text);
  } else {
    append_quoted(out, utf8_lossy(text));
  }
  return out;
}

}  // namespace velmora::json
