/*
 * Reads named string arguments out of a call's JSON argument object and turns each fault into one
 * error text that names both the key and the command. The two readers differ only in how they
 * treat a missing key or a JSON null.
 */
#include "app/channel/command_arguments.hpp"

#include <string>

#include "json/value_description.hpp"

namespace velmora::app {
namespace {

// Wraps a fault as, for key `id` of command `rename_profile`, "invalid args `id` for command
// `rename_profile`: <message>".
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
  return "invalid type: " + json::describe_value(value) + ", expected a string";
}

}  // namespace

Result<std::string> read_text_argument(const CommandCall& call, std::string_view key) {
  auto found = call.arguments.find(key);
  if (found == call.arguments.end()) {
    // The message names the command and key a second time, giving "...: command rename_profile
    // missing required key id".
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
  if (found == call.arguments.end() || found->is_null()) return std::optional<std::string>{};
  if (!found->is_string()) return Error{invalid_args(call, key, invalid_type(*found))};
  return std::optional<std::string>{found->get<std::string>()};
}

}  // namespace velmora::app
