#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

namespace velmora::app {

// How one host command call ends: a JSON value for the page's success
// function, or one for its failure function (an error text as a JSON string).
struct CommandOutcome {
  bool success = false;
  nlohmann::ordered_json value;
};

// One accepted host command call, made by the command channel and consumed by
// dispatch_command, which gives `answer` exactly one outcome.
struct CommandCall {
  std::string name;
  nlohmann::ordered_json arguments = nlohmann::ordered_json::object();
  std::function<void(CommandOutcome)> answer;
};

}  // namespace velmora::app
