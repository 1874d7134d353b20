#include "app/handover/start_decision.hpp"

#include <algorithm>

namespace velmora::app {

StartRole decide_start(const StartRoutes& routes, std::chrono::milliseconds wait) {
  const SteadyTime deadline = routes.now() + wait;
  for (;;) {
    if (routes.quit_requested()) return StartRole::quit;
    switch (routes.try_lock()) {
      case LockAttempt::taken:
        return StartRole::first;
      case LockAttempt::unusable:
        return StartRole::unguarded;
      case LockAttempt::refused:
        return StartRole::unclaimable;
      case LockAttempt::held_elsewhere:
        break;
    }
    if (routes.hand_over(deadline)) return StartRole::handed_over;
    // A quit signal may be what cut the hand-over short.
    if (routes.quit_requested()) return StartRole::quit;
    const SteadyTime now = routes.now();
    if (now >= deadline) return StartRole::folder_busy;
    routes.pause(
        std::min(lock_retry_pause, std::chrono::ceil<std::chrono::milliseconds>(deadline - now)));
  }
}

}  // namespace velmora::app
