#pragma once

// An exclusive advisory lock on a file, which says that one program owns the
// folder the file is in. The kernel drops the lock with the process, however
// it ends, so a killed program leaves nothing behind that blocks the next.

#include <filesystem>
#include <optional>

#include "base/result.hpp"

namespace velmora::os {

class FileLock {
 public:
  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  // Releases the lock.
  ~FileLock();

 private:
  friend Result<std::optional<FileLock>> try_lock_file(const std::filesystem::path& path);
  explicit FileLock(int fd) : fd_(fd) {}

  int fd_ = -1;
};

// Opens the file, creating it when missing, and takes its lock without
// waiting. Nothing when another open of the file holds the lock, also one in
// this process; an error text when the file cannot be opened or locked. The
// descriptor is closed on exec, so child processes never keep the lock.
Result<std::optional<FileLock>> try_lock_file(const std::filesystem::path& path);

}  // namespace velmora::os
