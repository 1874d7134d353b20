/*
 * Turns a JSON value into the short phrase an error message uses for it: scalars carry their value
 * in backticks, strings go through quoted_lossy, and arrays and objects are named only by kind.
 */
#include "json/value_description.hpp"

#include <charconv>
#include <cstdint>

#include "json/quoted.hpp"

namespace velmora::json {
namespace {

// The shortest decimal text that reads back as the same double.
std::string shortest_double(double value) {
  char buffer[64];  // holds every double
  // With no format or precision, to_chars gives the shortest text that reads back exactly, so 0.1
  // becomes "0.1" rather than a long run of digits.
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (ec != std::errc{}) return "?";
  return std::string(buffer, end);
}

}  // namespace

std::string describe_value(const nlohmann::ordered_json& value) {
  using Type = nlohmann::ordered_json::value_t;
  switch (value.type()) {
    case Type::null:
      return "null";
    case Type::boolean:
      return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    case Type::number_unsigned:
      return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
    case Type::number_integer:
      return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
    case Type::number_float:
      return "floating point `" + shortest_double(value.get<double>()) + "`";
    case Type::string:
      return "string " + quoted_lossy(value.get_ref<const std::string&>());
    case Type::array:
      return "sequence";
    case Type::object:
      return "map";
    case Type::binary:
    case Type::discarded:
      break;
  }
  // Binary and discarded values, and any other kind, fall through to this plain word.
  return "value";
}

}  // namespace velmora::json
