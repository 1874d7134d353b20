/*
 * Names a folder by the device and inode that stat reports, following links, so every path
 * reaching one folder yields the same text.
 */
#include "os/folder_identity.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include "os/files.hpp"

namespace velmora::os {

Result<std::string> folder_identity(const std::filesystem::path& folder) {
  struct stat status {};
  if (::stat(folder.c_str(), &status) != 0) {
    return path_error("cannot read", folder, errno);
  }
  // Two 16-digit hex numbers, a dash and the terminator need at most 34 bytes.
  char text[64];
  std::snprintf(text, sizeof text, "%llx-%llx", static_cast<unsigned long long>(status.st_dev),
                static_cast<unsigned long long>(status.st_ino));
  return std::string(text);
}

}  // namespace velmora::os
