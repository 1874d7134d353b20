/*
 * Makes, checks, lists and removes folders of mode 0700 that belong to this user.
 * check_private_folder is the one gate: listing keeps only entries that pass it, ensuring ends
 * with it, and removal does nothing unless it passes. An existing folder is accepted only through
 * that check, never merely because it is there.
 */
#include "os/private_folder.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "os/files.hpp"

namespace velmora::os {

Result<std::filesystem::path> make_private_folder(const std::filesystem::path& base,
                                                  std::string_view prefix) {
  // mkdtemp replaces the six X's in place within pattern, so the new name is read back from it.
  std::string pattern = (base / (std::string(prefix) + "XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    return path_error("cannot make a folder in", base, errno);
  }
  return std::filesystem::path(pattern);
}

Result<void> check_private_folder(const std::filesystem::path& folder) {
  struct stat status {};
  if (::lstat(folder.c_str(), &status) != 0) {
    return path_error("cannot read", folder, errno);
  }
  if (!S_ISDIR(status.st_mode)) return Error{folder.string() + " is not a folder"};
  if (status.st_uid != ::geteuid()) return Error{folder.string() + " belongs to another user"};
  // Any group or other permission bit fails the check: 0750 and 0701 are refused, while 0700 and
  // 0500 pass.
  if ((status.st_mode & 077) != 0) return Error{folder.string() + " is open to other users"};
  return {};
}

Result<void> ensure_private_folder(const std::filesystem::path& folder) {
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    return path_error("cannot make", folder, errno);
  }
  return check_private_folder(folder);
}

std::vector<std::filesystem::path> private_folders_in(const std::filesystem::path& base,
                                                      std::string_view prefix) {
  std::vector<std::filesystem::path> found;
  std::error_code error;
  // An unreadable base sets error so the loop never runs; an error partway through ends the list
  // with what was found so far.
  for (std::filesystem::directory_iterator entries(base, error), end; !error && entries != end;
       entries.increment(error)) {
    const std::filesystem::path& path = entries->path();
    if (path.filename().string().starts_with(prefix) && check_private_folder(path)) {
      found.push_back(path);
    }
  }
  return found;
}

void remove_private_folder(const std::filesystem::path& folder) {
  if (!check_private_folder(folder)) return;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
    // Only sockets are unlinked, so if anything else remains inside, rmdir fails and the folder
    // stays.
    if (entry.is_socket(ignored)) ::unlink(entry.path().c_str());
  }
  ::rmdir(folder.c_str());
}

}  // namespace velmora::os
