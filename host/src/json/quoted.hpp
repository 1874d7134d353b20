#pragma once

#include <string>
#include <string_view>

namespace velmora::json {

// Appends `text` as a JSON string: written as it stands in UTF-8, with only
// the quotation mark, the reverse solidus and the characters below U+0020
// escaped (\b \t \n \f \r, else \u00xx with lower-case digits).
void append_quoted(std::string& out, std::string_view text);

}  // namespace velmora::json
