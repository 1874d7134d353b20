#pragma once

// Who a start is: at most one program runs per profile folder. A start that
// takes the folder's lock is the first and opens the window; a later one
// hands its argument to the holder and ends. The flow is written against a
// small interface to the system so that every path of it can be tested.

#include <chrono>

#include "os/folder_lock.hpp"

namespace velmora::app {

using SteadyTime = std::chrono::steady_clock::time_point;

enum class StartRole {
  first,        // holds the folder: opens the window and takes later starts' arguments
  unguarded,    // the folder cannot be made, or neither read nor written: runs on its own
  unclaimable,  // the folder is there but cannot be locked: ends with status 101
  handed_over,  // the holder took the argument: ends with status 0
  folder_busy,  // the holder never took it: ends with status 101
  quit,         // a quit signal came while waiting: ends with status 0
};

// What the decision asks of the system. The clock and the quit signals are
// the real ones unless a test plays them too.
class StartSystem {
 public:
  virtual ~StartSystem() = default;

  // Tries the folder's lock without waiting; held_elsewhere also when
  // another program listens for later starts.
  virtual os::FolderLockAttempt::Outcome try_lock() = 0;
  // Hands the argument to the holder without waiting past the deadline, and
  // gives up early once a quit is requested; true once the holder has said
  // that it took the argument.
  virtual bool hand_over(SteadyTime deadline) = 0;
  virtual bool quit_requested();
  virtual SteadyTime now();
  virtual void pause(std::chrono::milliseconds pause);
};

// How long a later start tries to hand its argument over.
inline constexpr std::chrono::milliseconds handover_wait{5000};
// The pause before the lock is tried again after a hand-over that failed.
inline constexpr std::chrono::milliseconds lock_retry_pause{50};

// Tries the lock; while another program holds it, tries to hand the argument
// over. A holder that closes the connection without taking the argument may
// be on its way out, so the lock is tried again, until `wait` has passed.
StartRole decide_start(StartSystem& system, std::chrono::milliseconds wait = handover_wait);

}  // namespace velmora::app
