#pragma once

// UTF-8 checks and conversions for the texts that the profile store reads from
// disk and for the paths that it hands to the page as text.

#include <filesystem>
#include <string>
#include <string_view>

namespace velmora::profiles {

// Whether the bytes are well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

// The bytes as UTF-8, each maximal ill-formed part replaced by U+FFFD.
std::string to_utf8_lossy(std::string_view bytes);

// The text without characters of the Unicode White_Space property at either
// end. The text must be valid UTF-8.
std::string_view trim_unicode_whitespace(std::string_view text);

// The text of a path: its bytes as UTF-8, anything ill-formed replaced.
std::string path_text(const std::filesystem::path& path);

}  // namespace velmora::profiles
