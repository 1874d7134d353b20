/*
 * Builds the script that delivers one command outcome to the page. The value is written as compact
 * JSON; an object or array above the threshold is wrapped in `JSON.parse` when that literal stays
 * under the engine's string limit. The result is placed in a call to the page function "_<id>",
 * with a console warning when that function is gone. `send_answer` picks the callback or the error
 * id and, if writing throws, sends the writer's message to the error id instead.
 */
#include "app/answer_script.hpp"

#include "app/channel.hpp"
#include "json/compact_writer.hpp"

namespace velmora::app {

namespace {

// The answer script around the compact JSON text of the value.
std::string script_for_json(std::uint64_t n, std::string json) {
  std::string argument;
  // For example, a 20000-byte array goes through `JSON.parse`, while a 500-byte object or a large
  // string stays as raw JSON.
  if (json.size() > json_parse_threshold && (json.front() == '{' || json.front() == '[')) {
    std::string literal = json_parse_literal(json);
    // When the literal would reach the limit, the raw JSON is used instead.
    argument = literal.size() < script_string_limit ? std::move(literal) : std::move(json);
  } else {
    argument = std::move(json);
  }

  const std::string id = std::to_string(n);
  std::string script;
  script.reserve(argument.size() + 200);
  script += "\n    if (window[\"_";
  script += id;
  script += "\"]) {\n      window[\"_";
  script += id;
  script += "\"](";
  script += argument;
  script += ")\n    } else {\n      console.warn(\"No callback with id ";
  script += id;
  script +=
      " was found in the window; the page was probably reloaded while the host was still "
      "working on the call.\")\n    }";
  return script;
}

}  // namespace

Result<std::string> answer_script(std::uint64_t n, const nlohmann::ordered_json& value) {
  try {
    std::string json;
    json::write_compact(value, json);
    return script_for_json(n, std::move(json));
  } catch (const nlohmann::json::exception& failure) {
    return Error{failure.what()};
  }
}

std::string json_parse_literal(std::string_view json) {
  std::string literal;
  literal.reserve(json.size() + json.size() / 16 + 16);
  literal += "JSON.parse('";
  for (char c : json) {
    // For example, `{"a":"it's"}` becomes `JSON.parse('{"a":"it\'s"}')`.
    if (c == '\\' || c == '\'') literal += '\\';
    literal += c;
  }
  literal += "')";
  return literal;
}

void send_answer(Window& window, const CommandOutcome& outcome, std::uint64_t callback,
                 std::uint64_t error) {
  Result<std::string> script = answer_script(outcome.success ? callback : error, outcome.value);
  if (script) {
    evaluate_script(window, std::move(script.value()));
    return;
  }
  // The replacing writer cannot fail, so the page always hears of the call.
  const nlohmann::ordered_json message = script.error();
  evaluate_script(
      window,
      script_for_json(
          error, message.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace)));
}

}  // namespace velmora::app
