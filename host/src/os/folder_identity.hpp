#pragma once

#include <filesystem>
#include <string>

#include "base/result.hpp"

namespace velmora::os {

// What names the folder however it is reached, by links or other mounts:
// its device and inode, as "<device>-<inode>" in hexadecimal.
Result<std::string> folder_identity(const std::filesystem::path& folder);

}  // namespace velmora::os
