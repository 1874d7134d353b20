#pragma once

// Who a start is: at most one program runs per profile folder. A start that
// takes the folder's lock is the first and opens the window; a later one
// hands its argument to the holder and ends. The flow is written against a
// few routes into the system so that every path of it can be tested.

#include <chrono>
#include <functional>

namespace velmora::app {

using SteadyTime = std::chrono::steady_clock::time_point;

enum class LockAttempt {
  taken,           // this start now holds the folder
  held_elsewhere,  // another program holds it, or listens for later starts
  unusable,        // the folder cannot be made, or neither read nor written, so the store
                   // cannot write there either
  refused,         // the folder is there but cannot be locked
};

enum class StartRole {
  first,        // holds the folder: opens the window and takes later starts' arguments
  unguarded,    // the folder cannot be made, or neither read nor written: runs on its own
  unclaimable,  // the folder is there but cannot be locked: ends with status 101
  handed_over,  // the holder took the argument: ends with status 0
  folder_busy,  // the holder never took it: ends with status 101
  quit,         // a quit signal came while waiting: ends with status 0
};

struct StartRoutes {
  std::function<LockAttempt()> try_lock;
  // Hands the argument to the holder without waiting past the deadline, and
  // gives up early once a quit is requested; true once the holder has said
  // that it took the argument.
  std::function<bool(SteadyTime deadline)> hand_over;
  std::function<bool()> quit_requested;
  std::function<SteadyTime()> now;
  std::function<void(std::chrono::milliseconds)> pause;
};

// How long a later start tries to hand its argument over.
inline constexpr std::chrono::milliseconds handover_wait{5000};
// The pause before the lock is tried again after a hand-over that failed.
inline constexpr std::chrono::milliseconds lock_retry_pause{50};

// Tries the lock; while another program holds it, tries to hand the argument
// over. A holder that closes the connection without taking the argument may
// be on its way out, so the lock is tried again, until `wait` has passed.
StartRole decide_start(const StartRoutes& routes, std::chrono::milliseconds wait = handover_wait);

}  // namespace velmora::app
