/*
 * Reads, replaces and removes symbolic links through readlink, lstat, symlink and rename.
 * replace_symbolic_link builds the new link under a hidden name in the same directory, carrying
 * the process id, and renames it over whatever link or socket is there. remove_symbolic_link_to
 * reads the link first and unlinks it only when its text equals `target` exactly.
 */
#include "os/symbolic_link.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "os/files.hpp"

namespace velmora::os {

Result<std::filesystem::path> read_symbolic_link(const std::filesystem::path& link) {
  std::vector<char> buffer(4096);
  const ssize_t length = ::readlink(link.c_str(), buffer.data(), buffer.size());
  if (length < 0) return path_error("cannot read", link, errno);
  // readlink neither terminates the text nor reports a cut, so a result that fills all 4096 bytes
  // may be truncated and is refused.
  if (static_cast<std::size_t>(length) == buffer.size()) {
    return Error{"cannot read " + link.string() + ": its target is too long"};
  }
  return std::filesystem::path(std::string(buffer.data(), static_cast<std::size_t>(length)));
}

Result<void> replace_symbolic_link(const std::filesystem::path& link,
                                   const std::filesystem::path& target) {
  struct stat status {};
  if (::lstat(link.c_str(), &status) == 0) {
    if (!S_ISLNK(status.st_mode) && !S_ISSOCK(status.st_mode)) {
      return Error{"cannot replace " + link.string() + ": it is not a link or a socket"};
    }
  } else if (errno != ENOENT) {
    return path_error("cannot read", link, errno);
  }
  // Made aside and renamed into place, so that a reader finds the old link
  // or the new one, never none.
  const std::filesystem::path aside =
      link.parent_path() / ("." + link.filename().string() + "." + std::to_string(::getpid()));
  ::unlink(aside.c_str());
  if (::symlink(target.c_str(), aside.c_str()) != 0) {
    return path_error("cannot make", aside, errno);
  }
  if (::rename(aside.c_str(), link.c_str()) != 0) {
    // errno is saved first because the unlink below may overwrite it.
    const int error = errno;
    ::unlink(aside.c_str());
    return path_error("cannot make", link, error);
  }
  return {};
}

void remove_symbolic_link_to(const std::filesystem::path& link,
                             const std::filesystem::path& target) {
  auto named = read_symbolic_link(link);
  if (named && *named == target) ::unlink(link.c_str());
}

}  // namespace velmora::os
