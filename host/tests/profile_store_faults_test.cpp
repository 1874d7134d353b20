// The profile store under faults in the file layer: writes that fail, files
// that are no regular files, backups that collide, and temporary files left
// by an interrupted run. What every failed command must keep: the store as it
// was, in memory and on disk.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "profile_test_support.hpp"
#include "profiles/commands.hpp"
#include "profiles/profile_json.hpp"
#include "profiles/profile_list.hpp"
#include "profiles/profile_reader.hpp"
#include "profiles/store.hpp"

#if defined(__SANITIZE_ADDRESS__)
#define VELMORA_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELMORA_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef VELMORA_ADDRESS_SANITIZER
#define VELMORA_ADDRESS_SANITIZER 0
#endif

namespace velmora::profiles {
namespace {

namespace fs = std::filesystem;
using testing::FileSizeLimit;
using testing::read_text;
using testing::TempDir;
using testing::write_text;

// Every entry below `root`, links not followed: a regular file by its
// content, anything else by its kind.
std::map<std::string, std::string> tree(const fs::path& root) {
  std::map<std::string, std::string> entries;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    const fs::file_status status = it->symlink_status();
    std::string& value = entries[it->path().lexically_relative(root).string()];
    if (fs::is_symlink(status)) {
      value = "link to " + fs::read_symlink(it->path()).string();
    } else if (fs::is_directory(status)) {
      value = "directory";
    } else if (fs::is_regular_file(status)) {
      value = "file: " + read_text(it->path());
    } else {
      value = "special";
    }
  }
  return entries;
}

// The file's identity: a file written anew, even with the same bytes, gets
// a new one.
::ino_t inode(const fs::path& path) {
  struct stat status {};
  EXPECT_EQ(::lstat(path.c_str(), &status), 0);
  return status.st_ino;
}

class StoreFaultTest : public ::testing::Test {
 protected:
  fs::path dir() const { return temp.root() / "app"; }
  fs::path file(std::string_view name) const { return dir() / name; }

  std::unique_ptr<ProfileManager> open() {
    return std::make_unique<ProfileManager>(dir(), [this] {
      // A new nanosecond for every reading gives every created profile an
      // id of its own.
      return os::WallTime{seconds, ++nanoseconds};
    });
  }

  // What a failed command must leave as it was: the store in memory and
  // every file under the temporary root.
  struct Snapshot {
    std::vector<Profile> profiles;
    std::string active_id;
    std::map<std::string, std::string> files;
  };

  Snapshot snapshot(ProfileManager& store) const {
    Result<std::vector<Profile>> profiles = get_profiles(store);
    EXPECT_TRUE(profiles.ok());
    return {profiles.ok() ? *profiles : std::vector<Profile>{}, **store.active_id().lock(),
            tree(temp.root())};
  }

  void expect_unchanged(const Snapshot& before, ProfileManager& store) const {
    const Snapshot after = snapshot(store);
    EXPECT_EQ(after.profiles, before.profiles);
    EXPECT_EQ(after.active_id, before.active_id);
    EXPECT_EQ(after.files, before.files);
  }

  // The list as profiles.json holds it must be the list in memory.
  void expect_file_matches_memory(ProfileManager& store) const {
    Result<std::vector<Profile>> saved = parse_profile_list(read_text(file("profiles.json")));
    ASSERT_TRUE(saved.ok());
    EXPECT_EQ(*saved, *get_profiles(store));
  }

  // A plain file where the store's folder was: as good as a read-only
  // folder, and it stops root as well. The folder itself is kept aside.
  void block_folder() {
    fs::rename(dir(), temp.root() / "away");
    write_text(dir(), "not a folder");
  }
  void unblock_folder() {
    fs::remove(dir());
    fs::rename(temp.root() / "away", dir());
  }

  // What the window shows must be what the next start shows.
  void expect_memory_matches_next_start(ProfileManager& store) {
    auto next = open();
    EXPECT_EQ(*get_profiles(store), *get_profiles(*next));
    EXPECT_EQ(**store.active_id().lock(), **next->active_id().lock());
  }

  // Empties the temporary root for the next case of a table.
  void clear() const {
    for (const auto& entry : fs::directory_iterator(temp.root())) fs::remove_all(entry.path());
  }

  TempDir temp;
  std::int64_t seconds = 1'700'000'000;
  std::uint32_t nanoseconds = 0;
};

// A store of three profiles with both files written: the default profile,
// "Ana" (active) and a guest.
struct Populated {
  std::string ana;
  std::string guest;
};

Populated populate(ProfileManager& store) {
  Populated ids;
  ids.ana = create_profile(store, "Ana", std::nullopt)->id;
  EXPECT_TRUE(switch_profile(store, ids.ana).ok());
  ids.guest = open_guest_profile(store)->id;
  return ids;
}

// Every command that writes, under two faults: the disk fills up in the
// middle of writing profiles.json, and the folder cannot be written at all.
// Each must fail with the system's error for the file it could not write,
// change nothing, and work again once the fault is gone.
TEST_F(StoreFaultTest, AFailedWriteFailsTheCommandAndChangesNothing) {
  struct Command {
    const char* name;
    // The file that the command writes first.
    const char* first_file;
    std::function<Result<void>(ProfileManager&, const Populated&)> run;
  };
  auto discard = [](auto result) -> Result<void> {
    if (!result.ok()) return Error{result.error()};
    return {};
  };
  const std::vector<Command> commands = {
      {"create_profile", "profiles.json",
       [&](ProfileManager& s, const Populated&) {
         return discard(create_profile(s, "Bia", std::nullopt));
       }},
      {"rename_profile", "profiles.json",
       [&](ProfileManager& s, const Populated& p) {
         return discard(rename_profile(s, p.ana, "Ana Maria"));
       }},
      {"switch_profile", "profiles.json",
       [&](ProfileManager& s, const Populated&) { return discard(switch_profile(s, "default")); }},
      // The active profile: active_profile first, then profiles.json.
      {"delete_profile of the active one", "active_profile",
       [](ProfileManager& s, const Populated& p) { return delete_profile(s, p.ana); }},
      {"delete_profile of another", "profiles.json",
       [](ProfileManager& s, const Populated& p) { return delete_profile(s, p.guest); }},
      {"open_guest_profile", "profiles.json",
       [&](ProfileManager& s, const Populated&) { return discard(open_guest_profile(s)); }},
  };

  for (const Command& command : commands) {
    for (const bool disk_full : {true, false}) {
      SCOPED_TRACE(std::string(command.name) + (disk_full ? ", disk full" : ", blocked folder"));
      clear();
      auto store = open();
      const Populated ids = populate(*store);
      ++seconds;  // the next guest gets an id of its own

      std::string expected;
      {
        // 64 bytes hold active_profile but never the list: a write of
        // profiles.json stops half-way, as on a full disk.
        std::unique_ptr<FileSizeLimit> limit;
        if (disk_full) {
          limit = std::make_unique<FileSizeLimit>(64);
          expected = "Cannot write profiles.json: File too large (os error 27)";
        } else {
          block_folder();
          expected =
              std::string("Cannot write ") + command.first_file + ": Not a directory (os error 20)";
        }
        const Snapshot before = snapshot(*store);
        Result<void> result = command.run(*store, ids);
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error(), expected);
        expect_unchanged(before, *store);
      }
      if (!disk_full) unblock_folder();
      // Saving goes on as soon as the fault is gone.
      ASSERT_TRUE(command.run(*store, ids).ok());
      expect_file_matches_memory(*store);
    }
  }
}

TEST_F(StoreFaultTest, SwitchThatCannotWriteActiveProfilePutsTheListBack) {
  auto store = open();
  const std::string ana = create_profile(*store, "Ana", std::nullopt)->id;
  // A directory where active_profile goes, which no write can replace.
  write_text(file("active_profile") / "inside", "x");
  const Snapshot before = snapshot(*store);
  Result<Profile> switched = switch_profile(*store, ana);
  ASSERT_FALSE(switched.ok());
  EXPECT_EQ(switched.error(), "Cannot write active_profile: Is a directory (os error 21)");
  // profiles.json had been written with the new flags; it holds the old ones.
  expect_unchanged(before, *store);
}

TEST_F(StoreFaultTest, GuestWhoseSecondWriteFailsPutsTheEarlierGuestBack) {
  auto store = open();
  // An earlier guest with a short id and name: the list with it is shorter
  // than the list with the new guest, so a limit between the two lets the
  // list without it and the list with it back through, but not the new one.
  Profile old_guest;
  old_guest.id = "g";
  old_guest.is_guest = true;
  write_text(file("profiles.json"),
             profile_list_file_text({(*get_profiles(*store))[0], old_guest}));
  store = open();
  ASSERT_TRUE(rename_profile(*store, "default", "Velmora Seldar").ok());  // the file as saved
  write_text(file("profiles") / "g" / "cookie", "kept");
  const std::size_t with_old = fs::file_size(file("profiles.json"));

  const Snapshot before = snapshot(*store);
  {
    FileSizeLimit limit(with_old + 10);
    Result<Profile> guest = open_guest_profile(*store);
    ASSERT_FALSE(guest.ok());
    EXPECT_EQ(guest.error(), "Cannot write profiles.json: File too large (os error 27)");
  }
  // The guest, its directory with what it held, and the file are all back;
  // the new guest's directory is gone.
  expect_unchanged(before, *store);
}

TEST_F(StoreFaultTest, GuestWhoseRestoreFailsTooEndsWithoutTheEarlierGuest) {
  auto store = open();
  const Profile old_guest = *open_guest_profile(*store);
  write_text(file("profiles") / old_guest.id / "cookie", "old");
  ++seconds;
  const std::size_t with_old = fs::file_size(file("profiles.json"));
  {
    // Enough for the list without any guest, too little for one with a guest.
    FileSizeLimit limit(with_old - 50);
    Result<Profile> guest = open_guest_profile(*store);
    ASSERT_FALSE(guest.ok());
    EXPECT_EQ(guest.error(),
              "Cannot write profiles.json: File too large (os error 27); undoing the change "
              "failed too: Cannot write profiles.json: File too large (os error 27)");
  }
  // The first write stands: file and memory agree on a list without the
  // earlier guest, whose directory is gone, and no new one was made.
  expect_file_matches_memory(*store);
  expect_memory_matches_next_start(*store);
  ASSERT_EQ(get_profiles(*store)->size(), 1u);
  EXPECT_EQ(tree(file("profiles")), (std::map<std::string, std::string>{{"default", "directory"}}));
}

// Two hand edits that the store refuses, one run after the other, next to a
// backup that was there already: none of them is overwritten.
TEST_F(StoreFaultTest, RefusedFilesAreSetAsideUnderNamesNoBackupHolds) {
  write_text(file("profiles.json.bak"), "an older backup");
  for (const std::string hand_edit : {"[{\"first\": oops}]", "[{\"second\": oops}]"}) {
    write_text(file("profiles.json"), hand_edit);
    auto store = open();
    ASSERT_EQ(get_profiles(*store)->size(), 1u);
    ASSERT_TRUE(create_profile(*store, "Ana", std::nullopt).ok());
    expect_file_matches_memory(*store);
  }
  EXPECT_EQ(read_text(file("profiles.json.bak")), "an older backup");
  EXPECT_EQ(read_text(file("profiles.json.bak.1")), "[{\"first\": oops}]");
  EXPECT_EQ(read_text(file("profiles.json.bak.2")), "[{\"second\": oops}]");
}

TEST_F(StoreFaultTest, BackupThatCannotBeMadeFailsEachSaveUntilItCan) {
  const std::string hand_edit = "[oops]";
  write_text(file("profiles.json"), hand_edit);
  auto store = open();
  block_folder();
  for (int attempt = 0; attempt < 2; ++attempt) {
    const Snapshot before = snapshot(*store);
    Result<Profile> created = create_profile(*store, "Ana", std::nullopt);
    ASSERT_FALSE(created.ok());
    EXPECT_EQ(created.error(),
              "Cannot set aside the unreadable profiles.json: Not a directory (os error 20)");
    expect_unchanged(before, *store);
  }
  unblock_folder();
  EXPECT_EQ(read_text(file("profiles.json")), hand_edit);
  ASSERT_TRUE(create_profile(*store, "Ana", std::nullopt).ok());
  EXPECT_EQ(read_text(file("profiles.json.bak")), hand_edit);
  expect_file_matches_memory(*store);
}

// Runs `body` in a child process that the alarm ends after `seconds`, and
// gives its exit status, or 128 plus the signal that ended it; -1, and a
// failed test, when there is no child to run it.
int run_bounded(const std::function<int()>& body, unsigned seconds) {
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child < 0) {
    ADD_FAILURE() << "cannot fork: " << std::strerror(errno);
    return -1;
  }
  if (child == 0) {
#if !VELMORA_ADDRESS_SANITIZER
    // A store that read without bound would take the machine's memory. The
    // address sanitizer reserves far more address space than this up front.
    rlimit memory{rlim_t{4} << 30, rlim_t{4} << 30};
    ::setrlimit(RLIMIT_AS, &memory);
#endif
    ::alarm(seconds);
    ::_exit(body());
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child) {
    ADD_FAILURE() << "cannot wait for the child: " << std::strerror(errno);
    return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Files that are no regular files, or beyond the file's bound, stand where the
// store's files go. Start-up must neither wait nor read without end, must
// refuse each, and the first write must set it aside and put a regular file
// in its place.
TEST_F(StoreFaultTest, FilesThatAreNoRegularFilesAreNeverReadAndSetAsideAtTheFirstWrite) {
  struct Kind {
    const char* name;
    std::function<void(const fs::path&)> make;
    fs::file_type type;  // what stands at the path, links not followed
  };
  const std::vector<Kind> kinds = {
      {"FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
       fs::file_type::fifo},
      {"link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
       fs::file_type::symlink},
      {"directory", [](const fs::path& p) { write_text(p / "inside", "x"); },
       fs::file_type::directory},
      {"sparse file beyond the bound",
       [](const fs::path& p) {
         write_text(p, "");
         const bool list = p.filename() == "profiles.json";
         fs::resize_file(p, (list ? max_store_file_bytes : max_active_file_bytes) + 1);
       },
       fs::file_type::regular},
  };
  for (const char* name : {"profiles.json", "active_profile"}) {
    for (const Kind& kind : kinds) {
      SCOPED_TRACE(std::string(name) + " a " + kind.name);
      clear();
      fs::create_directories(dir());
      kind.make(file(name));

      // Start-up in a child, bounded in time: a hang is a failure, not a
      // test run that never ends.
      const int status = run_bounded(
          [&] {
            auto store = open();
            const std::vector<Profile> profiles = *get_profiles(*store);
            const bool fine = profiles.size() == 1 && profiles[0].id == "default" &&
                              **store->active_id().lock() == "default";
            return fine ? 0 : 1;
          },
          10);
      ASSERT_EQ(status, 0);
      EXPECT_EQ(fs::symlink_status(file(name)).type(), kind.type);  // nothing written

      auto store = open();
      ASSERT_TRUE(switch_profile(*store, "default").ok());  // writes both files
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file(name))));
      expect_file_matches_memory(*store);
      EXPECT_EQ(read_text(file("active_profile")), "default");
      EXPECT_EQ(fs::symlink_status(file(std::string(name) + ".bak")).type(), kind.type);
    }
  }
}

TEST_F(StoreFaultTest, LeftoverTemporaryFilesGoAndEverythingElseStays) {
  const std::string own = std::to_string(::getpid());
  const std::string ended = "99999999";  // beyond any process id the kernel gives
  // Left by an interrupted write of a process that no longer runs.
  const std::vector<std::string> leftovers = {
      ".profiles.json." + own + ".0.tmp",
      ".profiles.json." + ended + ".12.tmp",
      ".active_profile." + ended + ".3.tmp",
  };
  for (const std::string& name : leftovers) write_text(file(name), "[half");
  write_text(temp.root() / "outside", "target");
  // Not the store's temporary files, or not files, or not in its folder, or
  // still being written by a running process (process 1 always runs).
  const std::vector<std::string> others = {
      ".profiles.json.1.7.tmp",
      ".profiles.json.12.tmp",
      ".profiles.json.x.1.tmp",
      ".profiles.json." + ended + ".1.tmp.x",
      "profiles.json." + ended + ".1.tmp",
      ".other." + ended + ".1.tmp",
      ".profiles.json." + ended + ".tmp",
      "profiles/.profiles.json." + ended + ".1.tmp",
  };
  for (const std::string& name : others) write_text(file(name), "keep");
  fs::create_directories(file(".active_profile." + ended + ".5.tmp") / "inside");
  fs::create_symlink(temp.root() / "outside", file(".profiles.json." + ended + ".6.tmp"));
  std::map<std::string, std::string> expected = tree(temp.root());
  for (const std::string& name : leftovers) expected.erase("app/" + name);
  expected["app/profiles/default"] = "directory";  // made by the start

  auto store = open();
  EXPECT_EQ(tree(temp.root()), expected);
}

// active_profile holds one id: a file at its bound is still read, one byte
// more is refused and kept, as a file that is no regular file would be.
TEST_F(StoreFaultTest, ActiveProfileIsReadUpToItsBoundAndSetAsideBeyondIt) {
  for (const std::size_t size : {max_active_file_bytes, max_active_file_bytes + 1}) {
    SCOPED_TRACE(size);
    clear();
    const std::string content(size, 'a');
    write_text(file("active_profile"), content);
    auto store = open();
    const bool within = size <= max_active_file_bytes;
    EXPECT_EQ(**store->active_id().lock(), within ? content : "default");

    ASSERT_TRUE(switch_profile(*store, "default").ok());
    EXPECT_EQ(read_text(file("active_profile")), "default");
    EXPECT_EQ(fs::exists(file("active_profile.bak")), !within);
    if (!within) EXPECT_EQ(read_text(file("active_profile.bak")), content);
  }
}

// A file that exists but cannot be read is left exactly as it is for the
// whole run, and every command that would write it says why it cannot. The
// faults: a link that loops (ELOOP, for root as well), and a file that the
// program's user may not read (EACCES), measured in a child that runs as an
// unprivileged user when the tests run as root.
TEST_F(StoreFaultTest, UnreadableFilesAreNeverWrittenAndEveryWriteSaysWhy) {
  struct Fault {
    const char* name;
    const char* message;
    bool drop_privileges;
  };
  const std::vector<Fault> faults = {
      {"link loop", "Too many levels of symbolic links (os error 40)", false},
      {"no permission", "Permission denied (os error 13)", true},
  };
  // The commands that write each file. With profiles.json unreadable the
  // store holds the default profile alone and Ana is active; with
  // active_profile unreadable the default profile is.
  using Command = std::function<Result<void>(ProfileManager&, const Populated&)>;
  auto discard = [](auto result) -> Result<void> {
    if (!result.ok()) return Error{result.error()};
    return {};
  };
  const std::vector<Command> list_writers = {
      [&](ProfileManager& s, const Populated&) {
        return discard(create_profile(s, "Bia", std::nullopt));
      },
      [&](ProfileManager& s, const Populated&) {
        return discard(rename_profile(s, "default", "Home"));
      },
      [&](ProfileManager& s, const Populated&) { return discard(switch_profile(s, "default")); },
      [](ProfileManager& s, const Populated& p) { return delete_profile(s, p.ana); },
      [](ProfileManager& s, const Populated&) { return delete_profile(s, "nobody"); },
      [&](ProfileManager& s, const Populated&) { return discard(open_guest_profile(s)); },
  };
  const std::vector<Command> active_writers = {
      [&](ProfileManager& s, const Populated& p) { return discard(switch_profile(s, p.ana)); },
      [](ProfileManager& s, const Populated&) { return delete_profile(s, "default"); },
  };

  for (const char* name : {"profiles.json", "active_profile"}) {
    for (const Fault& fault : faults) {
      SCOPED_TRACE(std::string(name) + ", " + fault.name);
      clear();
      Populated ids;
      {
        auto store = open();
        ids = populate(*store);
      }
      ++seconds;
      const std::string content = read_text(file(name));
      // As root, the file is root's with mode 0600 (what one sudo run
      // leaves) and everything else the unprivileged user's; otherwise the
      // user's own file has mode 0.
      const bool as_nobody = fault.drop_privileges && ::geteuid() == 0;
      const fs::perms mode =
          as_nobody ? fs::perms::owner_read | fs::perms::owner_write : fs::perms::none;
      if (as_nobody) {
        ASSERT_EQ(::chown(temp.root().c_str(), 65534, 65534), 0);
        for (const auto& entry : fs::recursive_directory_iterator(temp.root())) {
          ASSERT_EQ(::lchown(entry.path().c_str(), 65534, 65534), 0);
        }
        ASSERT_EQ(::chown(file(name).c_str(), 0, 0), 0);
      }
      if (fault.drop_privileges) {
        fs::permissions(file(name), mode);
      } else {
        fs::rename(file(name), temp.root() / "kept");
        fs::create_symlink(name, file(name));
      }
      const auto tree_before = tree(temp.root());
      // The other file is not even rewritten with the same bytes.
      const char* other =
          std::string_view(name) == "profiles.json" ? "active_profile" : "profiles.json";
      const auto other_inode = fs::exists(file(other)) ? inode(file(other)) : 0;

      const std::string expected =
          std::string("Cannot write ") + name + ": it could not be read at start: " + fault.message;
      const auto& writers =
          std::string_view(name) == "profiles.json" ? list_writers : active_writers;
      const int status = run_bounded(
          [&] {
            if (as_nobody && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return 2;
            auto store = open();
            int failures = 0;
            for (const Command& command : writers) {
              Result<void> result = command(*store, ids);
              if (result.ok() || result.error() != expected) {
                std::fprintf(stderr, "unexpected: %s\n",
                             result.ok() ? "success" : result.error().c_str());
                ++failures;
              }
            }
            return failures;
          },
          30);
      EXPECT_EQ(status, 0);
      // Nothing was moved, replaced or changed, the file included.
      EXPECT_EQ(tree(temp.root()), tree_before);
      EXPECT_EQ(fs::exists(file(other)) ? inode(file(other)) : 0, other_inode);
      if (fault.drop_privileges) {
        EXPECT_EQ(fs::status(file(name)).permissions(), mode);
        ASSERT_EQ(::chmod(file(name).c_str(), 0600), 0);
        EXPECT_EQ(read_text(file(name)), content);
      } else {
        fs::remove(file(name));
        fs::rename(temp.root() / "kept", file(name));
      }

      // A later start reads the file again.
      auto store = open();
      EXPECT_EQ(get_profiles(*store)->size(), 3u);
      EXPECT_EQ(**store->active_id().lock(), ids.ana);
      ASSERT_TRUE(switch_profile(*store, "default").ok());
      expect_file_matches_memory(*store);
    }
  }
}

// A command that writes two files fails on the second, and putting the
// first back fails too: memory takes what the disk now holds, so that the
// window and the next start agree, and the answer names both failures.
TEST_F(StoreFaultTest, AnUndoThatFailsLeavesMemoryAsTheDiskHoldsIt) {
  // delete_profile of the active profile: active_profile takes "default",
  // profiles.json cannot be written, and the longer id cannot go back.
  {
    auto store = open();
    const std::string ana = create_profile(*store, "Ana", std::nullopt)->id;
    ASSERT_TRUE(switch_profile(*store, ana).ok());
    auto limit = std::make_unique<FileSizeLimit>(ana.size() - 1);
    Result<void> deleted = delete_profile(*store, ana);
    limit.reset();
    ASSERT_FALSE(deleted.ok());
    EXPECT_EQ(deleted.error(),
              "Cannot write profiles.json: File too large (os error 27); undoing the change "
              "failed too: Cannot write active_profile: File too large (os error 27)");
    EXPECT_EQ(read_text(file("active_profile")), "default");
    EXPECT_EQ(**store->active_id().lock(), "default");
    EXPECT_EQ(get_profiles(*store)->size(), 2u);  // the file still holds Ana
    EXPECT_TRUE(get_active_profile(*store)->is_active);
    expect_memory_matches_next_start(*store);
  }
  // switch_profile: profiles.json takes the new flags, active_profile cannot
  // be written (a directory appeared there), and the old list, one byte
  // longer with no profile active, does not fit any more.
  {
    clear();
    Profile a;
    a.id = "a";
    Profile b;
    b.id = "b";
    write_text(file("profiles.json"), profile_list_file_text({a, b}));
    auto store = open();  // active id "default": no profile is active
    fs::create_directories(file("active_profile") / "inside");
    std::vector<Profile> flagged = *get_profiles(*store);
    flagged[1].is_active = true;
    auto limit = std::make_unique<FileSizeLimit>(profile_list_file_text(flagged).size());
    Result<Profile> switched = switch_profile(*store, "b");
    limit.reset();
    ASSERT_FALSE(switched.ok());
    EXPECT_EQ(switched.error(),
              "Cannot write active_profile: Is a directory (os error 21); undoing the change "
              "failed too: Cannot write profiles.json: File too large (os error 27)");
    EXPECT_TRUE((*parse_profile_list(read_text(file("profiles.json"))))[1].is_active);
    expect_memory_matches_next_start(*store);
  }
}

// A killed create_profile or open_guest_profile leaves an empty data
// directory that no profile names; the next start removes it, and nothing
// that holds anything.
TEST_F(StoreFaultTest, StartRemovesEmptyDirectoriesThatNoProfileNames) {
  {
    auto store = open();
    ASSERT_TRUE(create_profile(*store, "Ana", std::nullopt).ok());
  }
  fs::create_directories(file("profiles") / "profile_1");
  write_text(file("profiles") / "profile_2" / "cookie", "kept");
  write_text(file("profiles") / "a file", "kept");
  fs::create_directories(temp.root() / "outside");
  fs::create_directory_symlink(temp.root() / "outside", file("profiles") / "link");
  std::map<std::string, std::string> expected = tree(temp.root());
  expected.erase("app/profiles/profile_1");

  auto store = open();
  EXPECT_EQ(tree(temp.root()), expected);
  EXPECT_EQ(get_profiles(*store)->size(), 2u);
}

// The user's chmod on either file holds across saves; files and folders
// that the store makes itself are the user's alone.
TEST_F(StoreFaultTest, SavesKeepTheModeOfTheFileAndMakeNewOnesPrivate) {
  const ::mode_t old_umask = ::umask(0);  // modes as asked for, not as masked
  auto store = open();
  ASSERT_TRUE(switch_profile(*store, "default").ok());
  ::umask(old_umask);
  auto mode = [](const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0);
    return status.st_mode & 07777;
  };
  EXPECT_EQ(mode(dir()), 0700u);
  EXPECT_EQ(mode(file("profiles")), 0700u);
  EXPECT_EQ(mode(file("profiles") / "default"), 0700u);
  EXPECT_EQ(mode(file("profiles.json")), 0600u);
  EXPECT_EQ(mode(file("active_profile")), 0600u);

  for (const ::mode_t chosen : {0640u, 0400u}) {
    ASSERT_EQ(::chmod(file("profiles.json").c_str(), chosen), 0);
    ASSERT_EQ(::chmod(file("active_profile").c_str(), chosen), 0);
    const std::string id = create_profile(*store, "Ana", std::nullopt)->id;
    ASSERT_TRUE(switch_profile(*store, id).ok());
    EXPECT_EQ(mode(file("profiles.json")), chosen);
    EXPECT_EQ(mode(file("active_profile")), chosen);
    EXPECT_EQ(mode(file("profiles") / id), 0700u & ~old_umask);
  }
  // A folder that existed keeps its mode.
  ASSERT_EQ(::chmod(file("profiles").c_str(), 0755), 0);
  store = open();
  EXPECT_EQ(mode(file("profiles")), 0755u);
}

}  // namespace
}  // namespace velmora::profiles
