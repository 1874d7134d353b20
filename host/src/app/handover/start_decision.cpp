/*
 * Decides a start's role in rounds: check for a quit, try the lock, hand the argument over while
 * another program holds it, then pause; one deadline fixed at entry bounds every round. The
 * default clock, sleep and quit check are the real ones.
 */
#include "app/handover/start_decision.hpp"

#include <algorithm>
#include <thread>

#include "os/quit_signals.hpp"

namespace velmora::app {

bool StartSystem::quit_requested() { return os::quit_signal_pending(); }

SteadyTime StartSystem::now() { return std::chrono::steady_clock::now(); }

void StartSystem::pause(std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); }

StartRole decide_start(StartSystem& system, std::chrono::milliseconds wait) {
  using Outcome = os::FolderLockAttempt::Outcome;
  const SteadyTime deadline = system.now() + wait;
  for (;;) {
    if (system.quit_requested()) return StartRole::quit;
    switch (system.try_lock()) {
      case Outcome::taken:
        return StartRole::first;
      case Outcome::cannot_open:
        return StartRole::unguarded;
      case Outcome::cannot_lock:
        return StartRole::unclaimable;
      case Outcome::held_elsewhere:
        break;
    }
    if (system.hand_over(deadline)) return StartRole::handed_over;
    // A quit signal may be what cut the hand-over short.
    if (system.quit_requested()) return StartRole::quit;
    const SteadyTime now = system.now();
    if (now >= deadline) return StartRole::folder_busy;
    // The pause is cut to the time left, rounded up: with 20 ms left it sleeps 20 ms, not 50.
    system.pause(
        std::min(lock_retry_pause, std::chrono::ceil<std::chrono::milliseconds>(deadline - now)));
  }
}

}  // namespace velmora::app
