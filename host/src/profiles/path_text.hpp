#pragma once

// The text of a path that the profile store hands to the page. A path on
// this system is any bytes, and the page gets well-formed UTF-8 only.

#include <filesystem>
#include <string>

namespace velmora::profiles {

// The path's bytes as UTF-8, each ill-formed part replaced by U+FFFD.
std::string path_text(const std::filesystem::path& path);

}  // namespace velmora::profiles
