#pragma once

// An exclusive advisory lock on a file, which says that one program owns the
// folder the file is in. The kernel drops the lock with the process, however
// it ends, so a killed program leaves nothing behind that blocks the next.

#include <filesystem>
#include <optional>
#include <utility>

#include "base/result.hpp"
#include "os/unique_fd.hpp"

namespace velmora::os {

class FileLock {
 public:
  // Going, it closes the only descriptor of the open file, which releases
  // the lock.

 private:
  friend Result<std::optional<FileLock>> try_lock_file(const std::filesystem::path& path);
  explicit FileLock(UniqueFd fd) : fd_(std::move(fd)) {}

  UniqueFd fd_;
};

// Opens the file, creating it when missing, and takes its lock without
// waiting. Nothing when another open of the file holds the lock, also one in
// this process; an error text when the file cannot be opened or locked. The
// descriptor is closed on exec, so child processes never keep the lock.
Result<std::optional<FileLock>> try_lock_file(const std::filesystem::path& path);

}  // namespace velmora::os
