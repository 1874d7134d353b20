#include "os/folder_lock.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "flock_stand_in.hpp"
#include "in_child.hpp"
#include "temp_dir.hpp"

extern char** environ;

namespace velmora::os {
namespace {

using Outcome = FolderLockAttempt::Outcome;

// flock() as an NFS client emulates it: an exclusive lock needs a
// descriptor open for writing, which a folder never is.
int nfs_flock(int fd, int operation) {
  if ((operation & LOCK_EX) != 0 && (::fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDONLY) {
    errno = EBADF;
    return -1;
  }
  return testing::system_flock(fd, operation);
}

// What the lock file's replacer does between the open of the file and its
// lock: puts a new file at its name, and holds that one's lock when asked.
std::filesystem::path replaced_file;
bool hold_replacement = false;
int replacement = -1;  // the new file's descriptor, kept open
int replacing_flock(int fd, int operation) {
  const bool file = (::fcntl(fd, F_GETFL) & O_ACCMODE) != O_RDONLY;
  if ((operation & LOCK_EX) != 0 && file && replacement < 0) {
    const std::string aside = replaced_file.string() + ".new";
    replacement = ::open(aside.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (hold_replacement) (void)testing::system_flock(replacement, LOCK_EX | LOCK_NB);
    std::filesystem::rename(aside, replaced_file);
  }
  return nfs_flock(fd, operation);
}

class FolderLockTest : public ::testing::Test {
 protected:
  std::filesystem::path folder() const { return dir_.root() / "store"; }
  std::filesystem::path lock_file() const { return folder() / folder_lock_file_name; }

  testing::TempDir dir_;
};

TEST_F(FolderLockTest, OneHolderAtATimeAndFreeAgainOnRelease) {
  for (testing::FlockCall call : {testing::FlockCall{nullptr}, testing::FlockCall{nfs_flock}}) {
    SCOPED_TRACE(call == nullptr ? "the folder itself" : "the file on NFS");
    testing::FlockStandIn stand_in(call);
    std::filesystem::create_directory(folder());
    auto first = try_lock_folder(folder());
    ASSERT_EQ(first.outcome, Outcome::taken) << first.error;
    ASSERT_TRUE(first.lock.has_value());
    // The folder itself needs no file; only NFS does.
    EXPECT_EQ(std::filesystem::exists(lock_file()), call != nullptr);

    // Another open of the folder, even in this process, finds it held.
    EXPECT_EQ(try_lock_folder(folder()).outcome, Outcome::held_elsewhere);
    first.lock.reset();
    EXPECT_EQ(try_lock_folder(folder()).outcome, Outcome::taken);
    std::filesystem::remove_all(folder());
  }
}

TEST_F(FolderLockTest, NothingPlantedInTheFolderChangesTheClaim) {
  std::filesystem::create_directory(folder());
  const auto target = dir_.root() / "target";
  std::ofstream(target) << "untouched";
  std::filesystem::create_symlink(target, lock_file());
  // A folder this user may only read.
  std::filesystem::permissions(
      folder(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);

  auto held = try_lock_folder(folder());
  ASSERT_EQ(held.outcome, Outcome::taken) << held.error;
  EXPECT_EQ(try_lock_folder(folder()).outcome, Outcome::held_elsewhere);
  // Planted or deleted, the file at the old lock's place is nobody's claim.
  std::filesystem::permissions(folder(), std::filesystem::perms::owner_all);
  std::filesystem::remove(lock_file());
  EXPECT_EQ(try_lock_folder(folder()).outcome, Outcome::held_elsewhere);
  std::ifstream kept(target);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "untouched");
}

TEST_F(FolderLockTest, OnNfsALockFileThatIsNotThisUsersOwnRefusesTheClaim) {
  const auto target = dir_.root() / "target";
  std::ofstream(target) << "untouched";
  struct Case {
    const char* what;
    void (*plant)(const std::filesystem::path& file, const std::filesystem::path& target);
  };
  const Case cases[] = {
      {"a link",
       [](const auto& file, const auto& to) { std::filesystem::create_symlink(to, file); }},
      {"a folder", [](const auto& file, const auto&) { std::filesystem::create_directory(file); }},
      {"another user's file",
       [](const auto& file, const auto&) {
         std::ofstream(file) << "";
         if (::geteuid() == 0) (void)::chown(file.c_str(), 65534, 65534);
       }},
  };
  testing::FlockStandIn on_nfs(nfs_flock);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (std::string(c.what) == "another user's file" && ::geteuid() != 0) continue;
    std::filesystem::create_directory(folder());
    c.plant(lock_file(), target);
    auto refused = try_lock_folder(folder());
    EXPECT_EQ(refused.outcome, Outcome::cannot_lock);
    EXPECT_FALSE(refused.lock.has_value());
    EXPECT_NE(refused.error.find(folder().string()), std::string::npos) << refused.error;
    std::filesystem::remove_all(folder());
  }
  std::ifstream kept(target);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "untouched");
}

TEST_F(FolderLockTest, OnNfsTheLockIsTakenOnTheFileThatIsAtItsNameOnceLocked) {
  // A leaving holder may remove the file, and another start make a new one,
  // between this start's open and its lock: a lock on the old file claims
  // nothing.
  for (bool held : {true, false}) {
    SCOPED_TRACE(held ? "the new file held by another start" : "the new file free");
    std::filesystem::create_directory(folder());
    replaced_file = lock_file();
    hold_replacement = held;
    replacement = -1;
    // It replaces the file once, and is NFS's flock() from then on.
    testing::FlockStandIn replacing(replacing_flock);
    auto attempt = try_lock_folder(folder());
    ASSERT_GE(replacement, 0) << "the file was never replaced";
    if (held) {
      EXPECT_EQ(attempt.outcome, Outcome::held_elsewhere) << attempt.error;
      ::close(replacement);
      attempt = try_lock_folder(folder());
    } else {
      ::close(replacement);
    }
    ASSERT_EQ(attempt.outcome, Outcome::taken) << attempt.error;
    // The lock held is the one on the file at the name.
    EXPECT_EQ(try_lock_folder(folder()).outcome, Outcome::held_elsewhere);
    attempt.lock.reset();
    std::filesystem::remove_all(folder());
  }
}

TEST_F(FolderLockTest, AFolderThatCanBeWrittenButNotReadIsClaimedThroughTheFile) {
  namespace fs = std::filesystem;
  struct Case {
    const char* what;
    fs::perms mode;
    Outcome outcome;
    bool lock_file;  // whether the claim is the file's
  };
  const Case cases[] = {
      {"written and entered, not read (0300)", fs::perms::owner_write | fs::perms::owner_exec,
       Outcome::taken, true},
      {"read and entered, not written (0500)", fs::perms::owner_read | fs::perms::owner_exec,
       Outcome::taken, false},
      {"only entered (0100)", fs::perms::owner_exec, Outcome::cannot_open, false},
      {"nothing (0000)", fs::perms::none, Outcome::cannot_open, false},
  };
  std::vector<fs::path> folders;
  for (const Case& c : cases) {
    folders.push_back(dir_.root() / c.what);
    fs::create_directory(folders.back());
  }
  testing::give_to_child(dir_.root());
  for (std::size_t i = 0; i < std::size(cases); ++i) fs::permissions(folders[i], cases[i].mode);
  // As root the bits would not count: the checks run as an unprivileged user.
  testing::expect_passes_in_child([&] {
    for (std::size_t i = 0; i < std::size(cases); ++i) {
      const Case& c = cases[i];
      SCOPED_TRACE(c.what);
      const fs::path file = folders[i] / folder_lock_file_name;
      auto first = try_lock_folder(folders[i]);
      EXPECT_EQ(first.outcome, c.outcome) << first.error;
      std::error_code unseen;  // nothing is seen in a folder that cannot be entered
      EXPECT_EQ(fs::exists(fs::symlink_status(file, unseen)), c.lock_file);
      if (c.outcome != Outcome::taken) {
        EXPECT_NE(first.error.find("cannot open " + folders[i].string()), std::string::npos)
            << first.error;
        continue;
      }
      EXPECT_EQ(try_lock_folder(folders[i]).outcome, Outcome::held_elsewhere);
      first.lock.reset();
      EXPECT_EQ(try_lock_folder(folders[i]).outcome, Outcome::taken);
    }
  });
  for (const fs::path& folder : folders) fs::permissions(folder, fs::perms::owner_all);
}

TEST_F(FolderLockTest, AChildProcessDoesNotKeepTheLock) {
  std::filesystem::create_directory(folder());
  auto held = try_lock_folder(folder());
  ASSERT_EQ(held.outcome, Outcome::taken);

  // A child that outlives the lock's release, as WebKit's helpers outlive
  // nothing but could if they inherited the descriptor.
  pid_t child = 0;
  char program[] = "/bin/sleep";
  char seconds[] = "30";
  char* arguments[] = {program, seconds, nullptr};
  ASSERT_EQ(posix_spawn(&child, program, nullptr, nullptr, arguments, environ), 0);
  held.lock.reset();
  auto again = try_lock_folder(folder());
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  EXPECT_EQ(again.outcome, Outcome::taken) << again.error;
}

TEST_F(FolderLockTest, AFolderThatCannotBeOpenedFailsWithAText) {
  std::ofstream(dir_.root() / "blocker") << "x";
  for (const auto& path : {dir_.root() / "blocker", dir_.root() / "missing"}) {
    auto result = try_lock_folder(path);
    EXPECT_EQ(result.outcome, Outcome::cannot_open) << path;
    EXPECT_NE(result.error.find(path.string()), std::string::npos) << result.error;
  }
}

}  // namespace
}  // namespace velmora::os
