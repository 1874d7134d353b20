#include "app/channel/answer_script.hpp"

#include "app/channel/evaluate_script.hpp"
#include "app/channel/script_string.hpp"
#include "json/compact_writer.hpp"

namespace velmora::app {

namespace {

// The answer script is built in one string: its head, the JSON text written
// straight after it, then its tail, so that large answers are not copied.
std::string script_head(const std::string& id) {
  std::string script;
  script.reserve(4096);
  script += "\n    if (window[\"_";
  script += id;
  script += "\"]) {\n      window[\"_";
  script += id;
  script += "\"](";
  return script;
}

// Finishes a script whose JSON text starts at `json_start`.
std::string finish_script(std::string script, std::size_t json_start, const std::string& id) {
  const std::string_view json = std::string_view(script).substr(json_start);
  if (json.size() > json_parse_threshold && (json.front() == '{' || json.front() == '[')) {
    std::string literal = json_parse_literal(json);
    if (literal.size() < script_string_limit) {
      script.resize(json_start);
      script += literal;
    }
  }
  script += ")\n    } else {\n      console.warn(\"No callback with id ";
  script += id;
  script +=
      " was found in the window; the page was probably reloaded while the host was still "
      "working on the call.\")\n    }";
  return script;
}

}  // namespace

Result<std::string> answer_script(std::uint64_t n, const nlohmann::ordered_json& value) {
  const std::string id = std::to_string(n);
  std::string script = script_head(id);
  const std::size_t json_start = script.size();
  try {
    json::write_compact(value, script);
  } catch (const nlohmann::json::exception& failure) {
    return Error{failure.what()};
  }
  return finish_script(std::move(script), json_start, id);
}

std::string json_parse_literal(std::string_view json) {
  std::string literal;
  literal.reserve(json.size() + json.size() / 16 + 16);
  literal += "JSON.parse('";
  for (char c : json) {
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
  const std::string id = std::to_string(error);
  std::string fallback = script_head(id);
  const std::size_t json_start = fallback.size();
  fallback += script_string_literal(script.error());
  evaluate_script(window, finish_script(std::move(fallback), json_start, id));
}

}  // namespace velmora::app
