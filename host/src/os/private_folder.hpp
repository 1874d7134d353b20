#pragma once

// Folders that only this user can enter, where a program listens for the
// user's later starts. Such a folder in a shared place (/tmp, a runtime
// folder that others can write) has an unpredictable name, so nobody can
// take its place first, and whoever finds one checks whose it is before
// trusting anything inside.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace velmora::os {

// Makes a new folder "<prefix>XXXXXX" in `base`, the six characters drawn at
// random, of mode 0700.
Result<std::filesystem::path> make_private_folder(const std::filesystem::path& base,
                                                  std::string_view prefix);

// Fine when `folder` is itself a folder, not a link to one, owned by this
// user and open to no one else; else the reason, naming the folder.
Result<void> check_private_folder(const std::filesystem::path& folder);

// Makes `folder` of mode 0700 when it is missing, then checks it as above;
// a folder someone else made first is refused, never used.
Result<void> ensure_private_folder(const std::filesystem::path& folder);

// The private folders in `base` whose names start with `prefix`: folders
// themselves, not links, that pass the check above. Nothing when `base`
// cannot be read.
std::vector<std::filesystem::path> private_folders_in(const std::filesystem::path& base,
                                                      std::string_view prefix);

// Removes a private folder of this user with the sockets in it. Anything
// else, a folder that fails the check included, is left where it is.
void remove_private_folder(const std::filesystem::path& folder);

}  // namespace velmora::os
