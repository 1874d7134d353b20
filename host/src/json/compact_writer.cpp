/*
 * Serialises an ordered_json tree recursively into a string buffer. Null, booleans, integers,
 * strings, arrays and objects are written directly, and floats, binary and discarded values are
 * left to the library's dump(). Strings go through append_quoted once checked as UTF-8, so valid
 * text matches dump() and an invalid string throws from dump() itself.
 */
#include "json/compact_writer.hpp"

#include <charconv>

#include "base/utf8.hpp"
#include "json/quoted.hpp"

namespace velmora::json {
namespace {

using Json = nlohmann::ordered_json;

void write_string(const std::string& text, std::string& out) {
  // Let the library raise its own error, with its own message.
  if (!is_valid_utf8(text)) (void)Json(text).dump();
  // Reached only with valid UTF-8, since dump() throws on anything else.
  append_quoted(out, text);
}

template <class Integer>
void write_integer(Integer value, std::string& out) {
  // Twenty-four bytes hold the longest 64-bit text, which is 20 characters, such as
  // -9223372036854775808.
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
      // object_t keeps insertion order, so members come out in the order they were added.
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
