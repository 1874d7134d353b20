#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace velmora::json {

// How an "invalid type" message names a value that it did not expect: null,
// boolean `true`, integer `7`, floating point `0.5` (the shortest decimal
// that reads back as the same double), string "x", sequence, map.
std::string describe_value(const nlohmann::ordered_json& value);

}  // namespace velmora::json
