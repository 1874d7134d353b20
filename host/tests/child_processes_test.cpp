// Watching this process's children until they end.

#include "os/child_processes.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace velmora::os {
namespace {

// A child that waits for a signal; killed and reaped when the test is done.
// A fork that fails fails the test here, whatever the test checks after.
class SleepingChild {
 public:
  SleepingChild() : pid_(::fork()) {
    if (pid_ < 0) ADD_FAILURE() << "fork failed: " << std::strerror(errno);
    if (pid_ == 0) {
      ::pause();
      ::_exit(0);
    }
  }
  ~SleepingChild() { end(); }
  void end() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  bool started() const { return pid_ > 0; }

 private:
  pid_t pid_;
};

bool ends_within_a_second(const ChildProcesses& children) {
  for (int i = 0; i < 100; ++i) {
    if (children.all_ended()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// Each child counts: whichever of two ends first, the other still runs, so
// both were found and watched.
TEST(ChildProcessesTest, ARunningChildIsWatchedUntilItEndsAndIsReaped) {
  for (const bool first_ends_first : {true, false}) {
    SCOPED_TRACE(first_ends_first ? "first ends first" : "second ends first");
    SleepingChild first;
    SleepingChild second;
    ASSERT_TRUE(first.started() && second.started());
    const ChildProcesses children = ChildProcesses::running_now();
    EXPECT_FALSE(children.all_ended());

    // Reaping one does not make the other look ended.
    (first_ends_first ? first : second).end();
    EXPECT_FALSE(children.all_ended());
    (first_ends_first ? second : first).end();
    EXPECT_TRUE(ends_within_a_second(children));
  }
}

TEST(ChildProcessesTest, AChildThatEndedBeforeTheLookIsNotWatched) {
  SleepingChild child;
  ASSERT_TRUE(child.started());
  child.end();
  const ChildProcesses children = ChildProcesses::running_now();
  EXPECT_TRUE(children.all_ended());
}

}  // namespace
}  // namespace velmora::os
