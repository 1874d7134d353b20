#include "app/handover/start_decision.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

namespace velmora::app {
namespace {

using namespace std::chrono_literals;

using Outcome = os::FolderLockAttempt::Outcome;

// A system whose lock and holder answer from scripts, on a clock that moves
// only when the flow pauses or a hand-over waits.
struct FakeSystem final : StartSystem {
  std::deque<Outcome> locks;    // the last answer repeats
  std::deque<bool> hand_overs;  // likewise
  // How long a hand-over that is not taken keeps the start waiting; a
  // holder that never answers keeps it until the deadline.
  std::chrono::milliseconds refusal_takes = 0ms;
  bool holder_hangs = false;
  int quit_after_attempts = -1;
  bool quit_during_hand_over = false;

  SteadyTime clock{};
  int lock_attempts = 0;
  std::vector<SteadyTime> hand_over_deadlines;

  template <class T>
  static T next(std::deque<T>& script) {
    T value = script.front();
    if (script.size() > 1) script.pop_front();
    return value;
  }

  Outcome try_lock() override {
    ++lock_attempts;
    return next(locks);
  }
  bool hand_over(SteadyTime deadline) override {
    hand_over_deadlines.push_back(deadline);
    if (quit_during_hand_over) quit_after_attempts = lock_attempts;
    if (next(hand_overs)) return true;
    clock = holder_hangs ? std::max(clock, deadline) : clock + refusal_takes;
    return false;
  }
  bool quit_requested() override { return lock_attempts == quit_after_attempts; }
  SteadyTime now() override { return clock; }
  void pause(std::chrono::milliseconds pause) override { clock += pause; }
};

TEST(StartDecision, TheLockDecidesAFirstStart) {
  const std::pair<Outcome, StartRole> cases[] = {
      {Outcome::taken, StartRole::first},
      {Outcome::cannot_open, StartRole::unguarded},
      {Outcome::cannot_lock, StartRole::unclaimable},
  };
  for (const auto& [attempt, role] : cases) {
    FakeSystem system;
    system.locks = {attempt};
    system.hand_overs = {true};
    EXPECT_EQ(decide_start(system), role);
    EXPECT_TRUE(system.hand_over_deadlines.empty());
  }
}

TEST(StartDecision, AHeldFolderTakesTheArgument) {
  FakeSystem system;
  system.locks = {Outcome::held_elsewhere};
  system.hand_overs = {true};
  EXPECT_EQ(decide_start(system, 5000ms), StartRole::handed_over);
  ASSERT_EQ(system.hand_over_deadlines.size(), 1u);
  EXPECT_EQ(system.hand_over_deadlines[0], SteadyTime{} + 5000ms);
}

TEST(StartDecision, AHolderOnItsWayOutLeavesTheFolderToTheNextStart) {
  // The holder closes the connection unanswered twice, then its lock is gone.
  FakeSystem system;
  system.locks = {Outcome::held_elsewhere, Outcome::held_elsewhere, Outcome::taken};
  system.hand_overs = {false};
  system.refusal_takes = 5ms;
  EXPECT_EQ(decide_start(system), StartRole::first);
  EXPECT_EQ(system.lock_attempts, 3);
}

TEST(StartDecision, AHolderThatNeverTakesTheArgumentEndsTheStartAtTheDeadline) {
  for (bool hangs : {false, true}) {
    FakeSystem system;
    system.locks = {Outcome::held_elsewhere};
    system.hand_overs = {false};
    system.holder_hangs = hangs;
    system.refusal_takes = 1ms;
    EXPECT_EQ(decide_start(system, 2000ms), StartRole::folder_busy) << hangs;
    EXPECT_GE(system.clock, SteadyTime{} + 2000ms);
    // Bounded: no pause runs past the deadline, and the lock is tried at a
    // steady pace instead of in a spin.
    EXPECT_LE(system.clock, SteadyTime{} + 2000ms + lock_retry_pause);
    EXPECT_LE(system.lock_attempts, 2000 / lock_retry_pause.count() + 2);
    for (SteadyTime deadline : system.hand_over_deadlines)
      EXPECT_EQ(deadline, SteadyTime{} + 2000ms);
  }
}

TEST(StartDecision, AQuitSignalWhileWaitingEndsTheStart) {
  FakeSystem system;
  system.locks = {Outcome::held_elsewhere};
  system.hand_overs = {false};
  system.refusal_takes = 10ms;
  system.quit_after_attempts = 3;
  EXPECT_EQ(decide_start(system), StartRole::quit);
  EXPECT_EQ(system.lock_attempts, 3);
}

TEST(StartDecision, AQuitSignalThatCutsAHandOverShortIsNoBusyFolder) {
  // The hand-over gives up at the signal, even with the deadline passed.
  FakeSystem system;
  system.locks = {Outcome::held_elsewhere};
  system.hand_overs = {false};
  system.holder_hangs = true;
  system.quit_during_hand_over = true;
  EXPECT_EQ(decide_start(system), StartRole::quit);
  EXPECT_EQ(system.lock_attempts, 1);
}

}  // namespace
}  // namespace velmora::app
