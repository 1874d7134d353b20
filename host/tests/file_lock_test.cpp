/*
 * Tests try_lock_file, whose result is either an error text or an optional lock, where an empty
 * optional means another open of the file holds it. The lock file must be readable and writable by
 * its owner only. A second attempt finds it held until the first holder is reset, a spawned child
 * keeps nothing, and a path under a regular file fails with a text naming that file.
 */
#include "os/file_lock.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "temp_dir.hpp"

extern char** environ;

namespace velmora::os {
namespace {

class FileLockTest : public ::testing::Test {
 protected:
  testing::TempDir dir_;
};

TEST_F(FileLockTest, OneHolderAtATimeAndFreeAgainOnRelease) {
  const auto path = dir_.root() / "instance.lock";
  auto first = try_lock_file(path);
  ASSERT_TRUE(first.ok()) << first.error();
  ASSERT_TRUE(first->has_value());
  EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

  // Another open of the file, even in this process, finds it held.
  auto second = try_lock_file(path);
  ASSERT_TRUE(second.ok()) << second.error();
  EXPECT_FALSE(second->has_value());

  first->reset();
  auto third = try_lock_file(path);
  ASSERT_TRUE(third.ok()) << third.error();
  EXPECT_TRUE(third->has_value());
}

TEST_F(FileLockTest, AChildProcessDoesNotKeepTheLock) {
  const auto path = dir_.root() / "instance.lock";
  auto held = try_lock_file(path);
  ASSERT_TRUE(held.ok() && held->has_value());

  // A child that outlives the lock's release, as WebKit's helpers outlive
  // nothing but could if they inherited the descriptor.
  pid_t child = 0;
  char program[] = "/bin/sleep";
  char seconds[] = "30";
  char* arguments[] = {program, seconds, nullptr};
  ASSERT_EQ(posix_spawn(&child, program, nullptr, nullptr, arguments, environ), 0);
  // Released while the child still runs: had the child inherited the lock's descriptor, the lock
  // would stay taken and this attempt would come back empty.
  held->reset();
  auto again = try_lock_file(path);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  ASSERT_TRUE(again.ok()) << again.error();
  EXPECT_TRUE(again->has_value());
}

TEST_F(FileLockTest, AFolderThatIsAFileFailsWithAText) {
  // A regular file stands where a folder is expected, so nothing can be opened beneath it.
  std::ofstream(dir_.root() / "blocker") << "x";
  auto result = try_lock_file(dir_.root() / "blocker" / "instance.lock");
  ASSERT_FALSE(result.ok());
  EXPECT_NE(result.error().find("blocker"), std::string::npos);
}

}  // namespace
}  // namespace velmora::os
