#pragma once

// The scripts by which the host answers one command call in the page.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "app/channel/command_call.hpp"
#include "app/window/window.hpp"
#include "base/result.hpp"

namespace velmora::app {

// Answers longer than this many bytes that are objects or arrays go through
// the page's JSON parser, which reads large values faster than script code.
inline constexpr std::size_t json_parse_threshold = 10240;
// Script strings must stay below this length (2^30 - 2) in the page's engine.
inline constexpr std::size_t script_string_limit = (std::size_t{1} << 30) - 2;

// The six-line script that calls the page function "_<n>" with `value`, or
// warns in the console when the page no longer has that function. Fails with
// the writer's message when `value` cannot be written as JSON (for example a
// string that is not valid UTF-8).
Result<std::string> answer_script(std::uint64_t n, const nlohmann::ordered_json& value);

// `JSON.parse('<json>')`, with a backslash put before every backslash and
// every single quote of `json`.
std::string json_parse_literal(std::string_view json);

// Answers one call in `window`: a success through "_<callback>", a failure
// through "_<error>". When the value cannot be written, the writer's message
// goes to "_<error>" instead.
void send_answer(Window& window, const CommandOutcome& outcome, std::uint64_t callback,
                 std::uint64_t error);

}  // namespace velmora::app
