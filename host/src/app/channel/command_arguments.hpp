#pragma once

// Reading the arguments of one command call by key.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "app/channel/command_call.hpp"
#include "base/result.hpp"

namespace velmora::app {

// The text of argument `key`. Fails when the key is missing or holds anything
// but a JSON string (null included).
Result<std::string> read_text_argument(const CommandCall& call, std::string_view key);

// Absent when argument `key` is missing or null; otherwise its text. Fails
// when it holds anything else.
Result<std::optional<std::string>> read_optional_text_argument(const CommandCall& call,
                                                               std::string_view key);

}  // namespace velmora::app
