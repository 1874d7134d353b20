#pragma once

// An exclusive advisory lock that says which program owns a folder. The lock
// is taken on the folder itself, through a descriptor opened only for
// reading: that works on a read-only mount and leaves no file that could be
// deleted, planted or owned by someone else. The kernel drops the lock with
// the process, however it ends, so a killed program blocks nothing.
//
// On NFS the kernel emulates flock() with a byte-range lock on the whole
// file, and an exclusive one needs a descriptor open for writing, which a
// folder never is (flock(2), "NFS details"). There the lock falls back to a
// file inside the folder, which is checked to be this user's own regular
// file; so it does for a folder that can be written but not read (mode
// 0300), which cannot be opened for reading. Such a file can be deleted or
// replaced while its lock is held, so whoever takes it must also look for a
// running holder by other means before it counts itself the first.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "os/unique_fd.hpp"

namespace velmora::os {

// The file locked in place of a folder that cannot be locked itself.
inline constexpr std::string_view folder_lock_file_name = "instance.lock";

struct FolderLockAttempt;

class FolderLock {
 public:
  FolderLock(FolderLock&& other) noexcept = default;
  FolderLock& operator=(FolderLock&& other) noexcept;
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  // Unlocks, then closes the descriptor.
  ~FolderLock();

 private:
  friend FolderLockAttempt try_lock_folder(const std::filesystem::path& folder);
  explicit FolderLock(UniqueFd fd) : fd_(std::move(fd)) {}
  void release();

  UniqueFd fd_;
};

struct FolderLockAttempt {
  enum class Outcome {
    taken,           // `lock` holds the folder
    held_elsewhere,  // another open of the folder holds it, also one in this process
    cannot_open,     // the folder is missing, or can neither be read nor written
    cannot_lock,     // the folder is there, but neither it nor the file can be locked
  };
  Outcome outcome;
  std::optional<FolderLock> lock;
  std::string error;  // for cannot_open and cannot_lock: the path and the system's error
};

// Takes the folder's lock without waiting. The descriptors are closed on
// exec, so child processes never keep the lock.
FolderLockAttempt try_lock_folder(const std::filesystem::path& folder);

}  // namespace velmora::os
