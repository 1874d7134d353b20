// Reading the quit signals from a descriptor while they stay blocked.

#include "os/quit_signals.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include "forked_child.hpp"

namespace velmora::os {
namespace {

using velmora::testing::exit_status_of_child;

TEST(QuitSignalsTest, ABlockedQuitSignalIsTakenFromTheDescriptorUnlessIgnoredAtStart) {
  // In a child, whose signal mask and dispositions the test may change.
  const int status = exit_status_of_child([] {
    // SIGHUP as nohup leaves it.
    ::signal(SIGHUP, SIG_IGN);
    block_quit_signals();
    auto descriptor = open_quit_signal_descriptor();
    if (!descriptor) return 1;
    if (take_quit_signals(*descriptor) || quit_signal_pending()) return 2;

    // Blocked and ignored, it stays pending but asks nothing.
    ::kill(::getpid(), SIGHUP);
    if (quit_signal_pending() || take_quit_signals(*descriptor)) return 3;

    for (int signal_number : {SIGTERM, SIGINT}) {
      ::kill(::getpid(), signal_number);
      if (!quit_signal_pending()) return 4;
      if (!take_quit_signals(*descriptor)) return 5;
      if (quit_signal_pending() || take_quit_signals(*descriptor)) return 6;
    }
    return 0;
  });
  EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace velmora::os
