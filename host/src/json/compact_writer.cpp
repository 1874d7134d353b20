#include "json/compact_writer.hpp"

#include <charconv>

namespace velmora::json {
namespace {

using Json = nlohmann::ordered_json;

// Length of the well-formed UTF-8 sequence that starts at text[pos] with a
// byte of 0x80 or more, or 0 when it is ill-formed.
std::size_t utf8_sequence_length(const std::string& text, std::size_t pos) {
  auto byte = [&](std::size_t i) -> unsigned {
    return i < text.size() ? static_cast<unsigned char>(text[i]) : 0x100;
  };
  auto continuation = [](unsigned b) { return b >= 0x80 && b <= 0xBF; };
  const unsigned b0 = byte(pos);
  if (b0 >= 0xC2 && b0 <= 0xDF) return continuation(byte(pos + 1)) ? 2 : 0;
  if (b0 >= 0xE0 && b0 <= 0xEF) {
    const unsigned b1 = byte(pos + 1);
    const unsigned low = b0 == 0xE0 ? 0xA0 : 0x80;
    const unsigned high = b0 == 0xED ? 0x9F : 0xBF;
    return b1 >= low && b1 <= high && continuation(byte(pos + 2)) ? 3 : 0;
  }
  if (b0 >= 0xF0 && b0 <= 0xF4) {
    const unsigned b1 = byte(pos + 1);
    const unsigned low = b0 == 0xF0 ? 0x90 : 0x80;
    const unsigned high = b0 == 0xF4 ? 0x8F : 0xBF;
    return b1 >= low && b1 <= high && continuation(byte(pos + 2)) && continuation(byte(pos + 3))
               ? 4
               : 0;
  }
  return 0;
}

void write_string(const std::string& text, std::string& out) {
  static constexpr char hex[] = "0123456789abcdef";
  out += '"';
  std::size_t pos = 0;
  while (pos < text.size()) {
    // Copy the run of bytes that stand for themselves in one go.
    const std::size_t start = pos;
    while (pos < text.size()) {
      const auto b = static_cast<unsigned char>(text[pos]);
      if (b < 0x20 || b == '"' || b == '\\' || b >= 0x80) break;
      ++pos;
    }
    out.append(text, start, pos - start);
    if (pos == text.size()) break;

    const auto b = static_cast<unsigned char>(text[pos]);
    if (b >= 0x80) {
      std::size_t length = utf8_sequence_length(text, pos);
      if (length == 0) {
        // Let the library raise its own error, with its own message; should
        // it accept the text after all, the byte passes unchanged as well.
        (void)Json(text).dump();
        length = 1;
      }
      out.append(text, pos, length);
      pos += length;
      continue;
    }
    out += '\\';
    switch (b) {
      case '"':
        out += '"';
        break;
      case '\\':
        out += '\\';
        break;
      case '\b':
        out += 'b';
        break;
      case '\f':
        out += 'f';
        break;
      case '\n':
        out += 'n';
        break;
      case '\r':
        out += 'r';
        break;
      case '\t':
        out += 't';
        break;
      default:
        out += "u00";
        out += hex[b >> 4];
        out += hex[b & 0xF];
    }
    ++pos;
  }
  out += '"';
}

template <class Integer>
void write_integer(Integer value, std::string& out) {
  char buffer[24];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, end);
}

}  // namespace

void write_compact(const Json& value, std::string& out) {
  switch (value.type()) {
    case Json::value_t::null:
      out += "null";
      return;
    case Json::value_t::boolean:
      out += value.get<bool>() ? "true" : "false";
      return;
    case Json::value_t::number_integer:
      write_integer(value.get<std::int64_t>(), out);
      return;
    case Json::value_t::number_unsigned:
      write_integer(value.get<std::uint64_t>(), out);
      return;
    case Json::value_t::string:
      write_string(value.get_ref<const std::string&>(), out);
      return;
    case Json::value_t::array: {
      out += '[';
      bool first = true;
      for (const Json& element : value) {
        if (!first) out += ',';
        first = false;
        write_compact(element, out);
      }
      out += ']';
      return;
    }
    case Json::value_t::object: {
      out += '{';
      bool first = true;
      for (const auto& [key, member] : value.get_ref<const Json::object_t&>()) {
        if (!first) out += ',';
        first = false;
        write_string(key, out);
        out += ':';
        write_compact(member, out);
      }
      out += '}';
      return;
    }
    case Json::value_t::number_float:
    case Json::value_t::binary:
    case Json::value_t::discarded:
      // Rare in answers; the library's own forms keep the output identical.
      out += value.dump();
      return;
  }
}

}  // namespace velmora::json
