#pragma once

// Compact JSON text, byte for byte as nlohmann's dump() writes it (no
// whitespace, members in insertion order, only the quotation mark, the
// backslash and control characters escaped), but without its per-character
// decoding of strings, which dominates the cost of answering large values.

#include <nlohmann/json.hpp>
#include <string>

namespace velmora::json {

// Appends the compact text of `value` to `out`. Throws nlohmann's own
// type_error, as dump() does, when a string is not valid UTF-8.
void write_compact(const nlohmann::ordered_json& value, std::string& out);

}  // namespace velmora::json
