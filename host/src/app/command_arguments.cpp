/*
 * Reads string arguments from a call's JSON object and, for a value of the wrong type, describes
 * that value in the error text. A rejected 5 under key `id` of `rename_profile` reads "invalid
 * args `id` for command `rename_profile`: invalid type: integer `5`, expected a string".
 */
#include "app/command_arguments.hpp"

#include <charconv>
#include <string>

#include "json/quoted.hpp"

namespace velmora::app {
namespace {

std::string invalid_args(const CommandCall& call, std::string_view key, std::string_view message) {
  std::string text = "invalid args `";
  text += key;
  text += "` for command `";
  text += call.name;
  text += "`: ";
  text += message;
  return text;
}

std::string invalid_type(const nlohmann::ordered_json& value) {
  return "invalid type: " + describe_json_value(value) + ", expected a string";
}

// The shortest decimal text that reads back as the same double.
std::string shortest_double(double value) {
  char buffer[64];
  // std::to_chars with no format gives the shortest text that reads back as the same double, so
  // 0.1 gives "0.1" and 1e21 gives "1e+21".
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (ec != std::errc{}) return "?";  // 64 bytes hold every double
  return std::string(buffer, end);
}

}  // namespace

std::string describe_json_value(const nlohmann::ordered_json& value) {
  using Type = nlohmann::ordered_json::value_t;
  switch (value.type()) {
    case Type::null:
      return "null";
    case Type::boolean:
      return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    // Each integer kind is read as its own type, so neither a value above the signed maximum nor a
    // negative value passes through a lossy cast.
    case Type::number_unsigned:
      return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
    case Type::number_integer:
      return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
    case Type::number_float:
      return "floating point `" + shortest_double(value.get<double>()) + "`";
    case Type::string:
      return "string " + json::quoted_lossy(value.get_ref<const std::string&>());
    case Type::array:
      return "sequence";
    case Type::object:
      return "map";
    // Binary and discarded values have no description of their own and fall through to "value".
    case Type::binary:
    case Type::discarded:
      break;
  }
  return "value";
}

Result<std::string> read_text_argument(const CommandCall& call, std::string_view key) {
  auto found = call.arguments.find(key);
  if (found == call.arguments.end()) {
    std::string missing = "command " + call.name + " missing required key ";
    missing += key;
    return Error{invalid_args(call, key, missing)};
  }
  if (!found->is_string()) return Error{invalid_args(call, key, invalid_type(*found))};
  return found->get<std::string>();
}

Result<std::optional<std::string>> read_optional_text_argument(const CommandCall& call,
                                                               std::string_view key) {
  auto found = call.arguments.find(key);
  // A missing key and a JSON null both read as absent here, whereas read_text_argument reports a
  // null as "invalid type: null, expected a string".
  if (found == call.arguments.end() || found->is_null()) return std::optional<std::string>{};
  if (!found->is_string()) return Error{invalid_args(call, key, invalid_type(*found))};
  return std::optional<std::string>{found->get<std::string>()};
}

}  // namespace velmora::app
