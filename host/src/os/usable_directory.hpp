#pragma once

#include <filesystem>

#include "base/result.hpp"

namespace velmora::os {

// Creates the directory with its parents when missing and checks that files
// can be made in it. WebKit says nothing when its data folder is unusable
// (it just stops persisting), so the host checks first.
Result<void> ensure_usable_directory(const std::filesystem::path& path);

}  // namespace velmora::os
