#pragma once

// Runs part of a test in a forked child: as an unprivileged user, so that
// permission bits hold for a test run as root, as CI's is.

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>

#include "forked_child.hpp"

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
  const int status = exit_status_of_child([&] {
    if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(unprivileged_user) != 0 ||
                             ::setuid(unprivileged_user) != 0)) {
      std::fprintf(stderr, "cannot become user %u: %s\n", unprivileged_user, std::strerror(errno));
      std::fflush(nullptr);
      return 3;
    }
    // The child never returns into the test runner, which would go on with
    // the other tests in it.
    const bool failed_before = ::testing::Test::HasFailure();
    int outcome = 0;
    try {
      body();
      outcome = !failed_before && ::testing::Test::HasFailure() ? 1 : 0;
    } catch (const std::exception& error) {
      std::fprintf(stderr, "the child threw: %s\n", error.what());
      outcome = 4;
    } catch (...) {
      std::fprintf(stderr, "the child threw\n");
      outcome = 4;
    }
    std::fflush(nullptr);
    return outcome;
  });
  // A child that never ran has failed the test already.
  if (status == no_child_status) return;
  EXPECT_EQ(status, 0) << "the child failed (128 and more: it died of signal status - 128)";
}

}  // namespace velmora::testing
