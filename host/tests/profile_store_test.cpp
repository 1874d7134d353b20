/*
 * Tests the profile store against real files in a temporary directory. Each test seeds
 * profiles.json and active_profile as text, opens a ProfileManager on that directory with a clock
 * fixed at now_seconds, then checks what the command functions return and what they leave on disk.
 * The cases cover a first start, how a load works out data paths and active flags again, fallbacks
 * for refused or unreadable files, atomic writes with a one-time backup, and ids that must never
 * reach the file system outside the profiles directory.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "os/files.hpp"
#include "profile_test_support.hpp"
#include "profiles/commands.hpp"
#include "profiles/profile_json.hpp"
#include "profiles/profile_reader.hpp"
#include "profiles/store.hpp"

namespace velmora::profiles {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using testing::FileSizeLimit;
using testing::fixed_clock;
using testing::read_text;
using testing::TempDir;
using testing::write_text;

// Default instant for every store; the first-start test expects created_at to be exactly this
// value written in decimal.
constexpr std::int64_t now_seconds = 1'700'000'000;

class ProfileStoreTest : public ::testing::Test {
 protected:
  // Every store in the fixture lives in this subdirectory of the temp root, so checks on the root
  // can show that nothing was written beside it.
  fs::path dir() const { return temp.root() / "com.velmorazanthai.browser"; }
  fs::path file(std::string_view name) const { return dir() / name; }

  // The clock adds 5 nanoseconds, yet created_at still reads "1700000000", so only whole seconds
  // reach the record.
  std::unique_ptr<ProfileManager> open(std::int64_t seconds = now_seconds) {
    return std::make_unique<ProfileManager>(dir(), fixed_clock(seconds, 5));
  }

  // A failed list is recorded as a test failure and turned into an empty vector rather than
  // aborting the test.
  static std::vector<Profile> profiles_of(ProfileManager& store) {
    Result<std::vector<Profile>> list = get_profiles(store);
    EXPECT_TRUE(list.ok());
    return list.ok() ? *list : std::vector<Profile>{};
  }

  // Takes the active-id lock only for this expression and copies the id out.
  static std::string active_of(ProfileManager& store) { return **store.active_id().lock(); }

  // A stored record as the file would hold it.
  Profile stored(std::string id, bool is_active = false, bool is_guest = false) const {
    Profile p;
    p.id = std::move(id);
    p.name = "Name " + p.id;
    p.avatar = "A";
    p.created_at = "5";
    p.is_active = is_active;
    p.is_guest = is_guest;
    // The path points outside the store, so a load that works paths out again shows up as a
    // changed value.
    p.data_path = "/elsewhere/" + p.id;
    return p;
  }

  void write_list(const std::vector<Profile>& list) {
    // Writes the list in the store's own file format, as a save would.
    write_text(file("profiles.json"), profile_list_file_text(list));
  }

  TempDir temp;
};

// A first start builds the default profile in memory and creates its directory, but writes neither
// file until some command saves.
TEST_F(ProfileStoreTest, FirstStartHoldsTheDefaultProfileAndWritesNoFile) {
  auto store = open();
  const std::vector<Profile> list = profiles_of(*store);
  ASSERT_EQ(list.size(), 1u);
  const Profile& p = list[0];
  EXPECT_EQ(p.id, "default");
  EXPECT_EQ(p.name, "Velmora Seldar");
  EXPECT_EQ(p.email, "");
  EXPECT_EQ(p.avatar, "T");
  EXPECT_EQ(p.created_at, "1700000000");
  EXPECT_TRUE(p.is_active);
  EXPECT_FALSE(p.is_guest);
  EXPECT_FALSE(p.sync_enabled);
  EXPECT_EQ(p.data_path, (dir() / "profiles" / "default").string());
  EXPECT_EQ(active_of(*store), "default");
  EXPECT_TRUE(fs::is_directory(dir() / "profiles" / "default"));
  EXPECT_FALSE(fs::exists(file("profiles.json")));
  EXPECT_FALSE(fs::exists(file("active_profile")));
}

// A clock reading before the epoch is clamped, so created_at becomes "0" rather than a negative
// number.
TEST_F(ProfileStoreTest, ClockBeforeTheEpochGivesCreatedAtZero) {
  auto store = open(-10);
  EXPECT_EQ(profiles_of(*store)[0].created_at, "0");
}

TEST_F(ProfileStoreTest, LoadsTheListAndWorksOutPathsAndFlagsAgain) {
  // The stored flags are ignored: "a" is stored active but is loaded inactive, and both copies of
  // the duplicate "b" become active because activity is matched by id.
  write_list({stored("a", true), stored("b"), stored("b")});
  // Whitespace around the id is trimmed, including the non-ASCII space at the end, which leaves
  // "b".
  write_text(file("active_profile"), " \t b\r\n\xE3\x80\x80");  // ends with U+3000
  auto store = open();
  const std::vector<Profile> list = profiles_of(*store);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(active_of(*store), "b");
  EXPECT_FALSE(list[0].is_active);
  EXPECT_TRUE(list[1].is_active);
  EXPECT_TRUE(list[2].is_active);
  for (const Profile& p : list) {
    EXPECT_EQ(p.data_path, (dir() / "profiles" / p.id).string());
    EXPECT_TRUE(fs::is_directory(p.data_path));
  }
  // The file keeps the old values until the next save.
  EXPECT_NE(read_text(file("profiles.json")).find("/elsewhere/a"), std::string::npos);
}

// An id that can't be read falls back to "default", but a readable unknown id is kept as it is,
// even though it then matches no profile.
TEST_F(ProfileStoreTest, ActiveIdFallsBackToDefaultOrKeepsAnUnknownId) {
  struct Case {
    const char* what;
    std::optional<std::string> active_file;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"no file", std::nullopt, "default"},
      {"empty file", "", "default"},
      {"only whitespace", " \n\t\xC2\xA0", "default"},
      {"not UTF-8", "b\xFF", "default"},
      {"unknown id", "nobody", "nobody"},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh directory, so no file carries over from the case before.
    TempDir other;
    const fs::path d = other.root() / "app";
    write_text(d / "profiles.json", profile_list_file_text({stored("a"), stored("b")}));
    if (c.active_file) write_text(d / "active_profile", *c.active_file);
    ProfileManager store(d, fixed_clock(now_seconds));
    EXPECT_EQ(**store.active_id().lock(), c.expected) << c.what;
    // Neither "a" nor "b" matches any expected id, so no profile is flagged and get_active_profile
    // fails.
    for (const Profile& p : profiles_of(store)) EXPECT_FALSE(p.is_active) << c.what;
    Result<Profile> active = get_active_profile(store);
    ASSERT_FALSE(active.ok()) << c.what;
    EXPECT_EQ(active.error(), "No active profile");
  }
}

// Each refused list, even a valid empty array, gives the in-memory default profile, and loading
// never rewrites the file.
TEST_F(ProfileStoreTest, RefusedOrMissingListStartsWithTheDefaultAndLeavesTheFileAlone) {
  const std::vector<std::pair<const char*, std::string>> contents = {
      {"empty array", "[]"},       {"empty", ""},
      {"invalid JSON", "[{"},      {"byte-order mark", "\xEF\xBB\xBF[]"},
      {"not UTF-8", "[\"\xFF\"]"},
  };
  for (const auto& [what, content] : contents) {
    TempDir other;
    const fs::path d = other.root() / "app";
    write_text(d / "profiles.json", content);
    ProfileManager store(d, fixed_clock(now_seconds));
    const std::vector<Profile> list = profiles_of(store);
    ASSERT_EQ(list.size(), 1u) << what;
    EXPECT_EQ(list[0].id, "default") << what;
    EXPECT_TRUE(list[0].is_active) << what;
    EXPECT_EQ(read_text(d / "profiles.json"), content) << what;
  }
}

// The default is built because the list is missing, but it is flagged active only when the active
// id is "default".
TEST_F(ProfileStoreTest, MissingListWithAnotherActiveIdLeavesNoProfileActive) {
  write_text(file("active_profile"), "profile_1");
  auto store = open();
  const std::vector<Profile> list = profiles_of(*store);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_FALSE(list[0].is_active);
  EXPECT_EQ(active_of(*store), "profile_1");
}

// The second store's clock is 100 seconds later, so a created_at of "1700000000" proves the
// default was read from the file and not made again.
TEST_F(ProfileStoreTest, SavedFilesAreReadBackAtTheNextStart) {
  {
    auto store = open();
    ASSERT_TRUE(create_profile(*store, "Ana", "ana@example.com").ok());
    const std::string id = profiles_of(*store)[1].id;
    ASSERT_TRUE(switch_profile(*store, id).ok());
    EXPECT_EQ(read_text(file("active_profile")), id);
  }
  auto store = open(now_seconds + 100);
  const std::vector<Profile> list = profiles_of(*store);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].created_at, "1700000000");  // not made afresh
  EXPECT_EQ(list[1].name, "Ana");
  EXPECT_EQ(list[1].email, "ana@example.com");
  EXPECT_TRUE(list[1].is_active);
  EXPECT_FALSE(list[0].is_active);
}

TEST_F(ProfileStoreTest, WriteActiveProfileWritesTheBareId) {
  {
    auto writer = open();
    // The profiles lock stays held for the whole block while both writers are called directly.
    auto held = writer->profiles().lock();
    ASSERT_TRUE(writer->write_active_profile("default").ok());
    EXPECT_EQ(read_text(file("active_profile")), "default");
    // Seven bytes is the length of "default", so no newline or other framing is added.
    EXPECT_EQ(fs::file_size(file("active_profile")), 7u);
    ASSERT_TRUE(writer->save_profiles({}).ok());
    EXPECT_EQ(read_text(file("profiles.json")), "[]");
  }
  auto store = open();
  EXPECT_EQ(active_of(*store), "default");
}

// Three switches write both files each time; any temporary file left by an atomic write would show
// up as a fourth entry.
TEST_F(ProfileStoreTest, WritesLeaveNoTemporaryFilesBehind) {
  auto store = open();
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(switch_profile(*store, "default").ok());
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir())) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"active_profile", "profiles", "profiles.json"}));
}

TEST_F(ProfileStoreTest, AtomicWriteReportsTheErrorAndKeepsTheOldContent) {
  write_text(file("f"), "old");
  {
    // With a 10-byte limit, the 1000-byte write fails with EFBIG, and the error text carries that
    // errno.
    FileSizeLimit limit(10);
    Result<void> written = os::write_file_atomically(file("f"), std::string(1000, 'n'));
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error(), "File too large (os error 27)");
  }
  EXPECT_EQ(read_text(file("f")), "old");
  ASSERT_TRUE(os::write_file_atomically(file("f"), "new").ok());
  EXPECT_EQ(read_text(file("f")), "new");
}

// A list that failed to parse is copied to profiles.json.bak once, at the first save, so a hand
// edit is not lost when the store overwrites it.
TEST_F(ProfileStoreTest, RefusedListIsKeptAsBackupBeforeTheFirstSave) {
  const std::string hand_edit = "[{\"id\": \"mine\", oops}]";
  write_text(file("profiles.json"), hand_edit);
  auto store = open();
  EXPECT_EQ(read_text(file("profiles.json")), hand_edit);  // construction writes nothing
  ASSERT_TRUE(create_profile(*store, "Ana", std::nullopt).ok());
  EXPECT_EQ(read_text(file("profiles.json.bak")), hand_edit);
  Result<std::vector<Profile>> saved = parse_profile_list(read_text(file("profiles.json")));
  ASSERT_TRUE(saved.ok());
  EXPECT_EQ(saved->size(), 2u);
  // Later saves leave the backup as it is.
  ASSERT_TRUE(rename_profile(*store, "default", "Renamed").ok());
  EXPECT_EQ(read_text(file("profiles.json.bak")), hand_edit);
  EXPECT_FALSE(fs::exists(file("profiles.json.bak.1")));
}

// The first run saves a list that the second run accepts, so no save in either run has a refused
// file to keep.
TEST_F(ProfileStoreTest, AcceptedOrMissingListMakesNoBackup) {
  {
    auto store = open();
    ASSERT_TRUE(switch_profile(*store, "default").ok());
  }
  auto store = open();
  ASSERT_TRUE(switch_profile(*store, "default").ok());
  EXPECT_FALSE(fs::exists(file("profiles.json.bak")));
}

TEST_F(ProfileStoreTest, UnsafeIdsFromTheFileGetNoDirectory) {
  // The s suffix keeps the embedded NUL byte in the last id instead of ending the string there.
  const std::vector<std::string> unsafe = {"",     ".",    "..",      "../escape", "a/b",
                                           "/abs", "a\\b", "c:drive", "nul\0byte"s};
  std::vector<Profile> list = {stored("default", true)};
  for (const std::string& id : unsafe) list.push_back(stored(id));
  write_list(list);
  auto store = open();
  const std::vector<Profile> loaded = profiles_of(*store);
  ASSERT_EQ(loaded.size(), unsafe.size() + 1);
  for (std::size_t i = 1; i < loaded.size(); ++i) {
    EXPECT_EQ(loaded[i].id, unsafe[i - 1]);
    EXPECT_EQ(loaded[i].data_path, "") << loaded[i].id;
  }
  // Only the store's own entries exist: nothing beside it, nothing odd in it.
  EXPECT_EQ(std::distance(fs::directory_iterator(temp.root()), fs::directory_iterator()), 1);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir()), fs::directory_iterator()), 2);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir() / "profiles"), fs::directory_iterator()), 1);

  for (const std::string& id : unsafe) {
    Result<std::string> path = get_profile_data_path(*store, id);
    ASSERT_FALSE(path.ok()) << id;
    EXPECT_EQ(path.error(), "Invalid profile id");
    // Deleting an unsafe id succeeds and drops the record without touching any path, which leaves
    // only default in the list.
    EXPECT_TRUE(delete_profile(*store, id).ok()) << id;
  }
  EXPECT_TRUE(fs::is_directory(dir() / "profiles" / "default"));
  EXPECT_EQ(std::distance(fs::directory_iterator(temp.root()), fs::directory_iterator()), 1);
  EXPECT_EQ(profiles_of(*store).size(), 1u);
}

// Opening a guest drops the stored guest records, here all three with unsafe ids, yet removes no
// directory for them.
TEST_F(ProfileStoreTest, UnsafeGuestIdsRemoveNothing) {
  write_text(temp.root() / "outside" / "keep", "x");
  write_list({stored("default", true), stored("..", false, true), stored("../outside", false, true),
              stored("", false, true)});
  auto store = open();
  Result<Profile> guest = open_guest_profile(*store);
  ASSERT_TRUE(guest.ok());
  EXPECT_TRUE(fs::is_directory(dir() / "profiles" / "default"));
  EXPECT_EQ(read_text(temp.root() / "outside" / "keep"), "x");
  const std::vector<Profile> list = profiles_of(*store);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1].id, guest->id);
}

// delete_profile still removes a directory entry named by an id that has no profile; here that
// entry is a link, and only the link is removed.
TEST_F(ProfileStoreTest, RemovalNeverFollowsALinkOutOfProfiles) {
  write_text(temp.root() / "outside" / "keep", "x");
  write_text(temp.root() / "outside2" / "keep", "y");
  auto store = open();
  ASSERT_TRUE(create_profile(*store, "B", std::nullopt).ok());
  ASSERT_TRUE(create_profile(*store, "C", std::nullopt).ok());
  fs::create_directory_symlink(temp.root() / "outside", dir() / "profiles" / "link");
  ASSERT_TRUE(delete_profile(*store, "link").ok());
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir() / "profiles" / "link")));
  EXPECT_EQ(read_text(temp.root() / "outside" / "keep"), "x");

  // A link inside a profile's directory goes, its target stays.
  const std::string id = profiles_of(*store)[1].id;
  fs::create_directory_symlink(temp.root() / "outside2", dir() / "profiles" / id / "inner");
  ASSERT_TRUE(delete_profile(*store, id).ok());
  EXPECT_FALSE(fs::exists(dir() / "profiles" / id));
  EXPECT_EQ(read_text(temp.root() / "outside2" / "keep"), "y");
}

}  // namespace
}  // namespace velmora::profiles
