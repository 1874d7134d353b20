#pragma once

// Runs part of a test in a forked child: as an unprivileged user, so that
// permission bits hold for a test run as root, as CI's is.

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>

namespace velmora::testing {

// The user that a child of a root process becomes: nobody.
inline constexpr uid_t unprivileged_user = 65534;

// Gives `path` and everything under it to the user that the child becomes,
// when this process is root; else leaves it as it is.
inline void give_to_child(const std::filesystem::path& path) {
  if (::geteuid() != 0) return;
  ASSERT_EQ(::lchown(path.c_str(), unprivileged_user, unprivileged_user), 0) << path;
  if (!std::filesystem::is_directory(std::filesystem::symlink_status(path))) return;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(path)) {
    ASSERT_EQ(::lchown(entry.path().c_str(), unprivileged_user, unprivileged_user), 0)
        << entry.path();
  }
}

// Runs `body` in a forked child, which drops root for `unprivileged_user`
// first. The calling test fails when the fork fails, when an expectation in
// `body` fails (the child prints it), and when the child dies otherwise.
inline void expect_passes_in_child(const std::function<void()>& body) {
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child < 0) {
    ADD_FAILURE() << "cannot fork: " << std::strerror(errno);
    return;
  }
  if (child == 0) {
    if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(unprivileged_user) != 0 ||
                             ::setuid(unprivileged_user) != 0)) {
      std::fprintf(stderr, "cannot become user %u: %s\n", unprivileged_user, std::strerror(errno));
      std::fflush(nullptr);
      ::_exit(3);
    }
    // The child never returns into the test runner, which would go on
    // with the other tests in it.
    const bool failed_before = ::testing::Test::HasFailure();
    int status = 0;
    try {
      body();
      status = !failed_before && ::testing::Test::HasFailure() ? 1 : 0;
    } catch (const std::exception& error) {
      std::fprintf(stderr, "the child threw: %s\n", error.what());
      status = 4;
    } catch (...) {
      std::fprintf(stderr, "the child threw\n");
      status = 4;
    }
    std::fflush(nullptr);
    ::_exit(status);
  }
  int status = 0;
  pid_t waited = 0;
  do {
    waited = ::waitpid(child, &status, 0);
  } while (waited < 0 && errno == EINTR);
  if (waited != child) {
    ADD_FAILURE() << "cannot wait for the child: " << std::strerror(errno);
    return;
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << (WIFEXITED(status) ? "the child failed with status " + std::to_string(WEXITSTATUS(status))
                            : "the child died of signal " + std::to_string(WTERMSIG(status)));
}

}  // namespace velmora::testing
