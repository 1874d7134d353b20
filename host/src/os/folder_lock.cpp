#include "os/folder_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

#include "os/files.hpp"

namespace velmora::os {
namespace {

using Outcome = FolderLockAttempt::Outcome;

// 0 once locked, else the error number.
int lock_without_waiting(int fd) {
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
    if (errno != EINTR) return errno;
  }
}

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The lock file inside the folder: never a link, only this user's regular
// file, and still the one at its name once locked, so that a file which a
// leaving holder removed meanwhile is not mistaken for the claim.
Result<std::optional<UniqueFd>> lock_file_in(int folder, const std::filesystem::path& path) {
  const std::string name(folder_lock_file_name);
  auto failed = [&](int error) { return path_error("cannot lock", path, error); };
  for (int attempt = 0; attempt < 8; ++attempt) {
    UniqueFd fd(::openat(folder, name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd) return failed(errno);
    struct stat opened {};
    if (::fstat(fd.get(), &opened) != 0) return failed(errno);
    if (!S_ISREG(opened.st_mode) || opened.st_uid != ::geteuid()) {
      return Error{"cannot lock " + path.string() + ": it is not this user's own file"};
    }
    if (const int error = lock_without_waiting(fd.get()); error != 0) {
      if (error == EWOULDBLOCK) return std::optional<UniqueFd>();
      return failed(error);
    }
    struct stat named {};
    if (::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        same_file(opened, named)) {
      return std::optional<UniqueFd>(std::move(fd));
    }
  }
  return Error{"cannot lock " + path.string() + ": it keeps being replaced"};
}

}  // namespace

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept {
  if (this != &other) {
    release();
    fd_ = std::move(other.fd_);
  }
  return *this;
}

FolderLock::~FolderLock() { release(); }

void FolderLock::release() {
  if (!fd_) return;
  ::flock(fd_.get(), LOCK_UN);
  fd_.reset();
}

FolderLockAttempt try_lock_folder(const std::filesystem::path& folder) {
  UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  const bool readable = static_cast<bool>(fd);
  std::string folder_error;
  if (readable) {
    const int error = lock_without_waiting(fd.get());
    if (error == 0) return {Outcome::taken, FolderLock(std::move(fd)), {}};
    if (error == EWOULDBLOCK) return {Outcome::held_elsewhere, std::nullopt, {}};
    folder_error = path_error("cannot lock", folder, error).text;
  } else {
    // A folder that can be written but not read (mode 0300) is claimed
    // through the file, as one that cannot be locked is: a descriptor of
    // the folder that reads nothing still opens the file inside it.
    const int error = errno;
    folder_error = path_error("cannot open", folder, error).text;
    fd = UniqueFd(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!fd) return {Outcome::cannot_open, std::nullopt, folder_error};
  }

  auto file = lock_file_in(fd.get(), folder / folder_lock_file_name);
  if (!file) {
    // Unguarded only where the store cannot write either: a folder that can
    // neither be read nor written.
    const bool unusable =
        !readable && ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0;
    return {unusable ? Outcome::cannot_open : Outcome::cannot_lock, std::nullopt,
            folder_error + ", and " + file.error()};
  }
  if (!*file) return {Outcome::held_elsewhere, std::nullopt, {}};
  return {Outcome::taken, FolderLock(std::move(**file)), {}};
}

}  // namespace velmora::os
