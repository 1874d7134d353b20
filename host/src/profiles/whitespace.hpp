#pragma once

// Text rules of the profile store: the trimming of `active_profile` and the
// text of a path that it hands to the page.

#include <filesystem>
#include <string>
#include <string_view>

namespace velmora::profiles {

// The text without characters of the Unicode White_Space property at either
// end. The text must be valid UTF-8.
std::string_view trim_unicode_whitespace(std::string_view text);

// The text of a path: its bytes as UTF-8, anything ill-formed replaced.
std::string path_text(const std::filesystem::path& path);

}  // namespace velmora::profiles
