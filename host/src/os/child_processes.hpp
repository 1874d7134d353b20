#pragma once

// The processes that this one has started, watched until they end, so that a
// shutdown can wait for its helpers instead of guessing how long they need.

#include <cstddef>
#include <vector>

#include "os/unique_fd.hpp"

namespace velmora::os {

class ChildProcesses {
 public:
  // Watches every child of this process that runs now.
  static ChildProcesses running_now();

  ChildProcesses(ChildProcesses&& other) noexcept = default;
  ChildProcesses& operator=(ChildProcesses&& other) noexcept = default;
  ChildProcesses(const ChildProcesses&) = delete;
  ChildProcesses& operator=(const ChildProcesses&) = delete;
  ~ChildProcesses() = default;

  // Whether every child found could be watched; a child that could not be
  // (a kernel without process descriptors, say) never counts as ended.
  bool all_watched() const { return unwatched_ == 0; }
  // Whether every watched child has ended. Never waits.
  bool all_ended() const;
  std::size_t size() const { return handles_.size() + unwatched_; }

 private:
  ChildProcesses() = default;

  std::vector<UniqueFd> handles_;  // process descriptors
  std::size_t unwatched_ = 0;
};

}  // namespace velmora::os
