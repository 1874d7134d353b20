#pragma once

#include <string>
#include <string_view>

namespace velmora::json {

// Appends `text` as a JSON string: written as it stands in UTF-8, with only
// the quotation mark, the reverse solidus and the characters below U+0020
// escaped (\b \t \n \f \r, else \u00xx with lower-case digits).
void append_quoted(std::string& out, std::string_view text);

// `text` as a JSON string, each ill-formed UTF-8 sequence first replaced by
// U+FFFD: for texts that may quote outside bytes, where a message must still
// be written rather than fail.
std::string quoted_lossy(std::string_view text);

}  // namespace velmora::json
