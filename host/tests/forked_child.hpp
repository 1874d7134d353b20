#pragma once

// Runs part of a test in a forked child, whose signal dispositions, mask and
// limits the test may change freely. A fork or a wait that fails fails the
// test: a child that never ran must not pass for one that succeeded.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace velmora::testing {

// The status that no child gives: the fork or the wait failed.
inline constexpr int no_child_status = -1;

// Runs `body` in a child and gives its exit status, or 128 plus the signal
// that ended it. The child ends with `_exit`, so nothing of the test's own
// runs twice.
template <typename Body>
int exit_status_of_child(Body body) {
  // What the parent has buffered would otherwise be written twice.
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child < 0) {
    ADD_FAILURE() << "fork failed: " << std::strerror(errno);
    return no_child_status;
  }
  if (child == 0) ::_exit(body());
  int status = 0;
  pid_t waited = 0;
  do {
    waited = ::waitpid(child, &status, 0);
  } while (waited < 0 && errno == EINTR);
  if (waited != child) {
    ADD_FAILURE() << "waiting for the child failed: " << std::strerror(errno);
    return no_child_status;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace velmora::testing
