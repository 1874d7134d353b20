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

  // Whether every child found has ended; a child that could not be watched
  // (a kernel without process descriptors, say) never counts as ended.
  // Never waits.
  bool all_ended() const;

 private:
  ChildProcesses() = default;

  std::vector<UniqueFd> handles_;  // process descriptors
  std::size_t unwatched_ = 0;
};

}  // namespace velmora::os
