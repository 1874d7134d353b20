#pragma once

// The JSON object that the page posts for one host command call.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace velmora::app {

struct CommandMessage {
  std::string cmd;
  std::uint64_t callback = 0;
  std::uint64_t error = 0;
  std::optional<std::string> invoke_key;   // `__HOST_INVOKE_KEY__`; null counts as absent
  std::optional<std::string> host_module;  // `__hostModule`; null counts as absent
  // Every other key with its value, in the order sent.
  nlohmann::ordered_json arguments = nlohmann::ordered_json::object();
};

// Reads one message strictly: the top level is one object; `cmd` is a string,
// `callback` and `error` whole numbers in 0 .. 2^64-1, the key and module
// strings or null; none of these five may repeat. Fails with the reader's
// "<fault> at line L column C" text.
Result<CommandMessage> parse_command_message(std::string_view text);

}  // namespace velmora::app
