#pragma once

// Text placed into the scripts that the host runs in the page. Every such
// text, whatever its source, goes through this one escaper.

#include <string>
#include <string_view>

namespace velmora::app {

// The body of a script string literal whose value is `text`, between single
// or double quotes alike: both quotes, the backslash, every line terminator
// (U+2028 and U+2029 among them) and every other control character are
// escaped, so the literal can neither end early nor break the line it
// stands on. Ill-formed UTF-8 becomes U+FFFD, so the script is always text.
std::string escape_script_string(std::string_view text);

// `text` as a double-quoted script string literal.
std::string script_string_literal(std::string_view text);

}  // namespace velmora::app
