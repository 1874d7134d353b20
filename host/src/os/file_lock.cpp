/*
 * Opens a lock file and takes an exclusive, non-blocking flock on it, wrapping the descriptor in a
 * FileLock so that the lock lasts as long as that object.
 */
#include "os/file_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

#include "os/files.hpp"

namespace velmora::os {

Result<std::optional<FileLock>> try_lock_file(const std::filesystem::path& path) {
  UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!fd) return Error{"cannot open " + path.string() + ": " + os_error_text(errno)};
  int result;
  do {
    result = ::flock(fd.get(), LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  if (result == 0) return std::optional<FileLock>(FileLock(std::move(fd)));
  const int error = errno;
  if (error == EWOULDBLOCK) return std::optional<FileLock>();
  return Error{"cannot lock " + path.string() + ": " + os_error_text(error)};
}

}  // namespace velmora::os
