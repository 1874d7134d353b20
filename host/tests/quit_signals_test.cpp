// Reading the quit signals from a descriptor while they stay blocked.

#include "os/quit_signals.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace velmora::os {
namespace {

// Runs `check` in a forked child, whose signal mask and dispositions the
// test may change freely, and gives its exit status; -1, and a failed test,
// when there is no child to run it.
template <typename Check>
int status_of_child(Check check) {
  const pid_t child = ::fork();
  if (child < 0) {
    ADD_FAILURE() << "cannot fork: " << std::strerror(errno);
    return -1;
  }
  if (child == 0) ::_exit(check());
  int status = 0;
  if (::waitpid(child, &status, 0) != child) {
    ADD_FAILURE() << "cannot wait for the child: " << std::strerror(errno);
    return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(QuitSignalsTest, ABlockedQuitSignalIsTakenFromTheDescriptorUnlessIgnoredAtStart) {
  const int status = status_of_child([] {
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
