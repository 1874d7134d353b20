/*
 * Tests the profile commands against a ProfileManager rooted in a temporary folder, using a clock
 * the fixture controls through its seconds and nanoseconds fields. The commands work on the
 * in-memory list under one lock and the active id under another. They write profiles.json,
 * active_profile and one folder per profile under profiles/. Tests read the saved files back to
 * compare disk with memory, and hand-write lists to start from edited states. Locks are poisoned
 * to show which writes a command has already made by the time it fails.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "profile_test_support.hpp"
#include "profiles/avatar.hpp"
#include "profiles/commands.hpp"
#include "profiles/profile_json.hpp"
#include "profiles/profile_list.hpp"
#include "profiles/profile_reader.hpp"
#include "profiles/store.hpp"

namespace velmora::profiles {
namespace {

namespace fs = std::filesystem;
using testing::poison;
using testing::read_text;
using testing::TempDir;
using testing::write_text;

class ProfileCommandsTest : public ::testing::Test {
 protected:
  // The clock lambda reads the fixture's fields on every call, so a test can change the time
  // between commands. store is declared last, so those fields are initialized before it is built.
  ProfileCommandsTest()
      : store(temp.root() / "app", [this] {
          return os::WallTime{seconds, nanoseconds};
        }) {}

  fs::path dir() const { return temp.root() / "app"; }
  fs::path data_dir(const std::string& id) const { return dir() / "profiles" / id; }

  // After recording a failure this returns an empty list, so the test goes on instead of
  // dereferencing an error.
  std::vector<Profile> list() {
    Result<std::vector<Profile>> profiles = get_profiles(store);
    EXPECT_TRUE(profiles.ok());
    return profiles.ok() ? *profiles : std::vector<Profile>{};
  }
  // Parses the saved file directly, to compare disk with memory.
  std::vector<Profile> saved_list() {
    Result<std::vector<Profile>> profiles = parse_profile_list(read_text(dir() / "profiles.json"));
    EXPECT_TRUE(profiles.ok());
    return profiles.ok() ? *profiles : std::vector<Profile>{};
  }
  // The active id held in memory, which can differ from the active_profile file.
  std::string active() { return **store.active_id().lock(); }

  Profile create(const std::string& name) {
    ++nanoseconds;  // a distinct id for each profile
    Result<Profile> created = create_profile(store, name, std::nullopt);
    EXPECT_TRUE(created.ok());
    return created.ok() ? *created : Profile{};
  }

  TempDir temp;
  std::int64_t seconds = 1'700'000'000;
  std::uint32_t nanoseconds = 123'456'789;
  ProfileManager store;
};

TEST_F(ProfileCommandsTest, GetProfilesReturnsACopy) {
  // Editing or clearing the returned vector must leave the store's list untouched.
  std::vector<Profile> copy = list();
  copy[0].name = "changed";
  copy.clear();
  EXPECT_EQ(list().at(0).name, "Velmora Seldar");
}

TEST_F(ProfileCommandsTest, CreateProfileBuildsTheRecordAndSavesIt) {
  Result<Profile> created = create_profile(store, "Ana", std::string("ana@example.com"));
  ASSERT_TRUE(created.ok());
  // The id is the clock in nanoseconds: 1700000000 × 10^9 + 123456789.
  EXPECT_EQ(created->id, "profile_1700000000123456789");
  EXPECT_EQ(created->name, "Ana");
  EXPECT_EQ(created->email, "ana@example.com");
  // The avatar does not come from the name. With only the default profile present, the new profile
  // gets A.
  EXPECT_EQ(created->avatar, "A");
  // created_at keeps whole seconds only.
  EXPECT_EQ(created->created_at, "1700000000");
  EXPECT_FALSE(created->is_active);
  EXPECT_FALSE(created->is_guest);
  EXPECT_FALSE(created->sync_enabled);
  EXPECT_EQ(created->data_path, data_dir(created->id).string());
  EXPECT_TRUE(fs::is_directory(data_dir(created->id)));
  EXPECT_EQ(list().back(), *created);
  EXPECT_EQ(saved_list().back(), *created);
  EXPECT_EQ(active(), "default");
  // Creating does not change the active id, and no active_profile file is written.
  EXPECT_FALSE(fs::exists(dir() / "active_profile"));

  // An empty name is accepted, and a missing email becomes an empty string.
  Result<Profile> unnamed = create_profile(store, "", std::nullopt);
  ASSERT_TRUE(unnamed.ok());
  EXPECT_EQ(unnamed->name, "");
  EXPECT_EQ(unnamed->email, "");
}

TEST_F(ProfileCommandsTest, IdsCountNanosecondsBeyondSixtyFourBitsAndClampBeforeTheEpoch) {
  seconds = 40'000'000'000;  // 4e19 ns does not fit in 64 bits
  nanoseconds = 7;
  // 40000000000 × 10^9 + 7 is printed in full. Guest ids use whole seconds only.
  EXPECT_EQ(create_profile(store, "far", std::nullopt)->id, "profile_40000000000000000007");
  EXPECT_EQ(open_guest_profile(store)->id, "guest_40000000000");

  seconds = -1;
  nanoseconds = 999'999'999;
  // Before the epoch the time clamps to zero and the nanoseconds are dropped, so the next profile
  // gets the same id, profile_0.
  Result<Profile> early = create_profile(store, "early", std::nullopt);
  EXPECT_EQ(early->id, "profile_0");
  EXPECT_EQ(early->created_at, "0");
  Result<Profile> twin = create_profile(store, "twin", std::nullopt);
  EXPECT_EQ(twin->id, "profile_0");
  EXPECT_EQ(open_guest_profile(store)->id, "guest_0");
}

TEST_F(ProfileCommandsTest, AvatarFollowsTheNumberOfProfilesGuestsIncluded) {
  std::string letters;
  // The expected string shows the wrap: the 22nd creation gives T and the 23rd gives A again.
  for (int i = 0; i < 23; ++i) letters += create("p").avatar;
  // The default profile is first, so the sequence starts at index 1.
  EXPECT_EQ(letters, "ABCDEFGHJKLMNPRSVWXYZTA");

  TempDir other;
  // A guest counts too: the default and the guest make two profiles, so the next created profile
  // gets B.
  ProfileManager fresh(other.root(), testing::fixed_clock(1));
  ASSERT_TRUE(open_guest_profile(fresh).ok());
  EXPECT_EQ(create_profile(fresh, "after guest", std::nullopt)->avatar, "B");
}

TEST_F(ProfileCommandsTest, SwitchProfileMarksTheChosenOneAndReturnsItsOldFlag) {
  const Profile other = create("other");
  // The returned record is as it was before the switch, so is_active is false. A second switch to
  // the same id returns true.
  Result<Profile> switched = switch_profile(store, other.id);
  ASSERT_TRUE(switched.ok());
  EXPECT_FALSE(switched->is_active);
  EXPECT_EQ(switched->id, other.id);
  // Memory and the saved list agree: the default loses its flag and the chosen profile gains it.
  for (const auto& profiles : {list(), saved_list()}) {
    EXPECT_FALSE(profiles[0].is_active);
    EXPECT_TRUE(profiles[1].is_active);
  }
  EXPECT_EQ(read_text(dir() / "active_profile"), other.id);
  EXPECT_EQ(active(), other.id);
  EXPECT_TRUE(get_active_profile(store)->is_active);
  EXPECT_EQ(get_active_profile(store)->id, other.id);

  Result<Profile> again = switch_profile(store, other.id);
  ASSERT_TRUE(again.ok());
  EXPECT_TRUE(again->is_active);
}

TEST_F(ProfileCommandsTest, SwitchToAnUnknownIdChangesNothing) {
  create("other");
  const std::string before = read_text(dir() / "profiles.json");
  // Ids must match exactly, with no case folding and no trimming.
  for (const char* id : {"nobody", "DEFAULT", " default"}) {
    Result<Profile> switched = switch_profile(store, id);
    ASSERT_FALSE(switched.ok());
    EXPECT_EQ(switched.error(), "Profile not found");
  }
  // A failed switch writes neither file.
  EXPECT_EQ(read_text(dir() / "profiles.json"), before);
  EXPECT_FALSE(fs::exists(dir() / "active_profile"));
  EXPECT_EQ(active(), "default");
  EXPECT_TRUE(list()[0].is_active);
}

TEST_F(ProfileCommandsTest, GetProfileDataPathCreatesTheDirectoryOrReportsTheError) {
  // The id need not name any profile. The folder is made under profiles/, and a second call
  // returns the same path.
  Result<std::string> path = get_profile_data_path(store, "nobody");
  ASSERT_TRUE(path.ok());
  EXPECT_EQ(*path, data_dir("nobody").string());
  EXPECT_TRUE(fs::is_directory(data_dir("nobody")));
  EXPECT_EQ(*get_profile_data_path(store, "nobody"), *path);

  // A regular file where the folder belongs makes creation fail, and the OS error text is returned
  // as the message.
  write_text(data_dir("file"), "a file in the way");
  Result<std::string> blocked = get_profile_data_path(store, "file");
  ASSERT_FALSE(blocked.ok());
  EXPECT_EQ(blocked.error(), "File exists (os error 17)");
}

TEST_F(ProfileCommandsTest, OpenGuestProfileReplacesEveryEarlierGuest) {
  // A guest's id uses whole seconds, and the guest is not made active.
  const Profile first = *open_guest_profile(store);
  EXPECT_EQ(first.id, "guest_1700000000");
  EXPECT_EQ(first.name, "Visitante");
  EXPECT_EQ(first.avatar, "V");
  EXPECT_TRUE(first.is_guest);
  EXPECT_FALSE(first.is_active);
  EXPECT_EQ(first.data_path, data_dir(first.id).string());
  write_text(data_dir(first.id) / "cookie", "old");

  // One second later a new guest replaces the old one. The old folder and its contents are
  // deleted, and the list keeps a single guest.
  ++seconds;
  const Profile second = *open_guest_profile(store);
  EXPECT_EQ(second.id, "guest_1700000001");
  EXPECT_FALSE(fs::exists(data_dir(first.id)));
  EXPECT_TRUE(fs::is_directory(data_dir(second.id)));
  const std::vector<Profile> profiles = list();
  ASSERT_EQ(profiles.size(), 2u);
  EXPECT_EQ(profiles[1], second);
  EXPECT_EQ(saved_list(), profiles);
}

TEST_F(ProfileCommandsTest, GuestWithinTheSameSecondGetsAFreshDirectoryAndTheSameId) {
  // In the same second the id repeats, the folder comes back empty, and the list still holds two
  // entries.
  const Profile first = *open_guest_profile(store);
  ASSERT_TRUE(switch_profile(store, first.id).ok());
  write_text(data_dir(first.id) / "cookie", "old");
  const Profile second = *open_guest_profile(store);
  EXPECT_EQ(second.id, first.id);
  EXPECT_FALSE(fs::exists(data_dir(first.id) / "cookie"));
  EXPECT_EQ(list().size(), 2u);
  // The active id names the new guest even though its flag is false.
  EXPECT_FALSE(list()[1].is_active);
  EXPECT_EQ(get_active_profile(store)->id, second.id);
}

TEST_F(ProfileCommandsTest, RemovingTheActiveGuestLeavesNoActiveProfile) {
  const Profile guest = *open_guest_profile(store);
  // The next guest removes the active one, but the active id still names the removed guest, so the
  // lookup finds no profile.
  ASSERT_TRUE(switch_profile(store, guest.id).ok());
  ++seconds;
  ASSERT_TRUE(open_guest_profile(store).ok());
  Result<Profile> active_profile = get_active_profile(store);
  ASSERT_FALSE(active_profile.ok());
  EXPECT_EQ(active_profile.error(), "No active profile");
}

TEST_F(ProfileCommandsTest, HandEditedListWithSeveralGuestsEndsWithOne) {
  TempDir other;
  Profile guest;
  guest.id = "guest_1";
  guest.is_guest = true;
  Profile guest2 = guest;
  guest2.id = "guest_2";
  Profile plain;
  plain.id = "default";
  // The hand-written list holds three guest records, guest_1 twice. Opening a guest drops all of
  // them and appends one.
  write_text(other.root() / "profiles.json", profile_list_file_text({guest, plain, guest2, guest}));
  ProfileManager edited(other.root(), testing::fixed_clock(9));
  ASSERT_TRUE(open_guest_profile(edited).ok());
  const std::vector<Profile> profiles = *get_profiles(edited);
  ASSERT_EQ(profiles.size(), 2u);
  EXPECT_EQ(profiles[0].id, "default");
  EXPECT_EQ(profiles[1].id, "guest_9");
  EXPECT_EQ(guest_profile_ids(profiles), std::vector<std::string>{"guest_9"});
}

TEST_F(ProfileCommandsTest, RenameProfileChangesOnlyTheFirstMatchingName) {
  const Profile other = create("other");
  // The name is stored as given, spaces included, and the active id does not change.
  Result<Profile> renamed = rename_profile(store, other.id, "  Nova ");
  ASSERT_TRUE(renamed.ok());
  EXPECT_EQ(renamed->name, "  Nova ");
  EXPECT_EQ(list()[1], *renamed);
  EXPECT_EQ(saved_list()[1].name, "  Nova ");
  EXPECT_EQ(active(), "default");

  // Id lookup is case-sensitive.
  Result<Profile> missing = rename_profile(store, "Default", "x");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "Profile not found");
}

// With one profile in the list the id is not looked at: its own, one that
// no profile has and the active id that names none are all refused, and
// neither file nor any directory changes.
TEST_F(ProfileCommandsTest, DeleteRefusesTheLastProfileWhateverTheId) {
  struct Case {
    const char* id;
    const char* active_file;  // nullptr: no active_profile on disk
  };
  for (const Case& c : {Case{"default", nullptr}, Case{"nobody", nullptr},
                        Case{"default", "default"}, Case{"gone", "gone"}}) {
    SCOPED_TRACE(c.id + std::string(" with active_profile ") +
                 (c.active_file ? c.active_file : "missing"));
    TempDir other;
    const fs::path app = other.root() / "app";
    Profile only;
    only.id = "default";
    // Each case builds its own store from a hand-written list holding one profile.
    write_text(app / "profiles.json", profile_list_file_text({only}));
    if (c.active_file) write_text(app / "active_profile", c.active_file);
    ProfileManager one(app, testing::fixed_clock(9));
    const std::string list_before = read_text(app / "profiles.json");
    // Taken before the call, to show that the in-memory active id is unchanged.
    const std::string active_before = **one.active_id().lock();

    Result<void> deleted = delete_profile(one, c.id);
    ASSERT_FALSE(deleted.ok());
    EXPECT_EQ(deleted.error(), "Cannot delete the last profile");
    EXPECT_EQ(read_text(app / "profiles.json"), list_before);
    // The refusal neither creates nor removes active_profile.
    EXPECT_EQ(fs::exists(app / "active_profile"), c.active_file != nullptr);
    if (c.active_file) {
      EXPECT_EQ(read_text(app / "active_profile"), c.active_file);
    }
    EXPECT_EQ(get_profiles(one)->size(), 1u);
    EXPECT_EQ(**one.active_id().lock(), active_before);
    EXPECT_TRUE(fs::is_directory(app / "profiles" / "default"));
  }
}

TEST_F(ProfileCommandsTest, DeletingTheActiveProfileActivatesTheFirstOne) {
  const Profile guest = *open_guest_profile(store);
  // Deleting the active default removes its folder. The guest, now first, becomes active in
  // memory, in active_profile and in the saved flag.
  ASSERT_TRUE(delete_profile(store, "default").ok());
  EXPECT_FALSE(fs::exists(data_dir("default")));
  EXPECT_EQ(read_text(dir() / "active_profile"), guest.id);
  EXPECT_EQ(active(), guest.id);
  EXPECT_TRUE(get_active_profile(store)->is_active);
  EXPECT_EQ(saved_list().size(), 1u);
  EXPECT_TRUE(saved_list()[0].is_active);
}

TEST_F(ProfileCommandsTest, DeletingAnInactiveProfileKeepsTheActiveOne) {
  const Profile b = create("b");
  const Profile c = create("c");
  ASSERT_TRUE(switch_profile(store, c.id).ok());
  // Deleting b leaves c active, and the saved list keeps c's flag at its new index 1.
  ASSERT_TRUE(delete_profile(store, b.id).ok());
  EXPECT_FALSE(fs::exists(data_dir(b.id)));
  EXPECT_EQ(active(), c.id);
  EXPECT_EQ(read_text(dir() / "active_profile"), c.id);
  ASSERT_EQ(saved_list().size(), 2u);
  EXPECT_TRUE(saved_list()[1].is_active);

  // The active profile, not first in the list: the first one takes over.
  ASSERT_TRUE(delete_profile(store, c.id).ok());
  EXPECT_EQ(active(), "default");
  EXPECT_TRUE(list()[0].is_active);
}

TEST_F(ProfileCommandsTest, DeletingAnUnknownIdRewritesTheListAndRemovesAStrayDirectory) {
  create("b");
  fs::create_directories(data_dir("stray") / "inside");
  // An id that no profile has still succeeds. The list is rewritten unchanged, and a folder of
  // that name is removed with its contents.
  ASSERT_TRUE(delete_profile(store, "stray").ok());
  EXPECT_FALSE(fs::exists(data_dir("stray")));
  EXPECT_EQ(list().size(), 2u);
  EXPECT_EQ(saved_list().size(), 2u);
}

TEST_F(ProfileCommandsTest, DeletingTheActiveIdThatNoProfileHasActivatesTheFirst) {
  TempDir other;
  Profile a;
  a.id = "a";
  Profile b;
  b.id = "b";
  write_text(other.root() / "profiles.json", profile_list_file_text({a, b}));
  write_text(other.root() / "active_profile", "gone");
  ProfileManager edited(other.root(), testing::fixed_clock(9));
  // The active id names no profile. Deleting that id removes no record but still makes the first
  // entry active.
  ASSERT_TRUE(delete_profile(edited, "gone").ok());
  EXPECT_EQ(**edited.active_id().lock(), "a");
  EXPECT_TRUE((*get_profiles(edited))[0].is_active);
}

// Several records may share an id, and delete_profile removes them all:
// when every profile shares it, the list is saved empty, nothing becomes
// active, and the next start begins again with the default profile.
TEST_F(ProfileCommandsTest, DeletingAnIdThatEveryProfileSharesEmptiesTheList) {
  seconds = -5;  // every created profile gets the id profile_0
  create("x");
  create("y");
  // Both created profiles carry profile_0. After the switch and the deletion of default, the list
  // holds two records with that one id.
  ASSERT_TRUE(switch_profile(store, "profile_0").ok());
  ASSERT_TRUE(delete_profile(store, "default").ok());
  ASSERT_EQ(list().size(), 2u);

  // Both records go. The active id and the file keep naming profile_0, and its folder is removed.
  ASSERT_TRUE(delete_profile(store, "profile_0").ok());
  EXPECT_TRUE(list().empty());
  EXPECT_TRUE(saved_list().empty());
  EXPECT_EQ(active(), "profile_0");
  EXPECT_EQ(read_text(dir() / "active_profile"), "profile_0");
  EXPECT_FALSE(fs::exists(data_dir("profile_0")));
  EXPECT_EQ(get_active_profile(store).error(), "No active profile");

  // A new store over the empty saved list starts again with the default profile, while the active
  // file is read as it stands.
  ProfileManager restarted(dir(), testing::fixed_clock(9));
  const std::vector<Profile> healed = *get_profiles(restarted);
  ASSERT_EQ(healed.size(), 1u);
  EXPECT_EQ(healed[0].id, "default");
  EXPECT_EQ(**restarted.active_id().lock(), "profile_0");
}

// Every command meets a poisoned lock with the same text and leaves what the
// lock guards untouched.
TEST_F(ProfileCommandsTest, EveryCommandFailsOnAPoisonedListLock) {
  const std::vector<std::pair<const char*, std::function<std::string()>>> commands = {
      {"get_profiles", [&] { return get_profiles(store).error(); }},
      {"switch_profile", [&] { return switch_profile(store, "default").error(); }},
      {"get_active_profile", [&] { return get_active_profile(store).error(); }},
      {"create_profile", [&] { return create_profile(store, "n", std::nullopt).error(); }},
      {"open_guest_profile", [&] { return open_guest_profile(store).error(); }},
      {"rename_profile", [&] { return rename_profile(store, "default", "n").error(); }},
      {"delete_profile", [&] { return delete_profile(store, "default").error(); }},
  };
  // The list lock is poisoned before any command runs, and every command must fail with the same
  // text.
  poison(store.profiles());
  for (const auto& [name, run] : commands) {
    EXPECT_EQ(run(), "poisoned lock: another task failed inside") << name;
  }
  // Nothing was created or written on the way.
  EXPECT_FALSE(fs::exists(dir() / "profiles.json"));
  // profiles/ holds one entry, which was already there before any command ran.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir() / "profiles"), fs::directory_iterator()), 1);
  // The data path takes no lock and still works.
  EXPECT_TRUE(get_profile_data_path(store, "default").ok());
}

TEST_F(ProfileCommandsTest, SwitchOnAPoisonedActiveIdLockHasAlreadyWrittenTheFiles) {
  const Profile other = create("other");
  // Only the active-id lock is poisoned. switch_profile sets the flags and writes both files
  // before it needs that lock.
  poison(store.active_id());
  Result<Profile> switched = switch_profile(store, other.id);
  ASSERT_FALSE(switched.ok());
  EXPECT_EQ(switched.error(), "poisoned lock: another task failed inside");
  EXPECT_TRUE(list()[1].is_active);
  EXPECT_TRUE(saved_list()[1].is_active);
  EXPECT_EQ(read_text(dir() / "active_profile"), other.id);
  EXPECT_EQ(get_active_profile(store).error(), "poisoned lock: another task failed inside");
  // Commands that need only the list lock go on working.
  EXPECT_TRUE(rename_profile(store, other.id, "still").ok());
  EXPECT_TRUE(create_profile(store, "more", std::nullopt).ok());
}

TEST_F(ProfileCommandsTest, DeleteOnAPoisonedActiveIdLockKeepsTheRemovalInMemoryOnly) {
  const Profile other = create("other");
  const std::string saved_before = read_text(dir() / "profiles.json");
  poison(store.active_id());
  // The record is removed in memory, then the call fails on the active-id lock before saving the
  // list or deleting the folder.
  Result<void> deleted = delete_profile(store, other.id);
  ASSERT_FALSE(deleted.ok());
  EXPECT_EQ(deleted.error(), "poisoned lock: another task failed inside");
  EXPECT_EQ(list().size(), 1u);
  EXPECT_EQ(read_text(dir() / "profiles.json"), saved_before);
  EXPECT_TRUE(fs::is_directory(data_dir(other.id)));
}

// A store whose clock poisons the store's own list lock at a chosen reading.
// Both creating commands read the clock between their two holds of that
// lock, so this is how the second hold comes to meet a poisoned lock.
struct SelfPoisoningStore {
  // Each clock reading counts reads_until_poison down and poisons the list lock on the reading
  // that reaches zero. A count of zero never poisons.
  explicit SelfPoisoningStore(fs::path dir)
      : store(std::move(dir), [this] {
          if (reads_until_poison > 0 && --reads_until_poison == 0) poison(store.profiles());
          return os::WallTime{42, 1};
        }) {}

  // Declared before store, so it holds its value before store's constructor runs, in case that
  // constructor reads the clock.
  int reads_until_poison = 0;
  ProfileManager store;
};

TEST(ProfileCommandsSecondHold, CreateLeavesItsDirectoryButNoProfile) {
  TempDir temp;
  SelfPoisoningStore s(temp.root());
  s.reads_until_poison = 2;  // the created_at reading, after the first hold
  Result<Profile> created = create_profile(s.store, "n", std::nullopt);
  ASSERT_FALSE(created.ok());
  EXPECT_EQ(created.error(), "poisoned lock: another task failed inside");
  // The folder for id 42 × 10^9 + 1 was made during the first hold and remains, though no profile
  // was saved.
  EXPECT_TRUE(fs::is_directory(temp.root() / "profiles" / "profile_42000000001"));
  EXPECT_FALSE(fs::exists(temp.root() / "profiles.json"));
}

TEST(ProfileCommandsSecondHold, OpenGuestKeepsTheEarlierRemoval) {
  TempDir temp;
  SelfPoisoningStore s(temp.root());
  // The counter is zero here, so this first guest opens normally.
  ASSERT_TRUE(open_guest_profile(s.store).ok());
  const fs::path guest_dir = temp.root() / "profiles" / "guest_42";
  write_text(guest_dir / "cookie", "old");
  s.reads_until_poison = 1;  // the reading that makes the new id
  Result<Profile> guest = open_guest_profile(s.store);
  ASSERT_FALSE(guest.ok());
  EXPECT_EQ(guest.error(), "poisoned lock: another task failed inside");
  // The first hold removed the old guest and saved; the new directory stays.
  Result<std::vector<Profile>> saved = parse_profile_list(read_text(temp.root() / "profiles.json"));
  ASSERT_TRUE(saved.ok());
  ASSERT_EQ(saved->size(), 1u);
  EXPECT_EQ((*saved)[0].id, "default");
  EXPECT_TRUE(fs::is_directory(guest_dir));
  EXPECT_FALSE(fs::exists(guest_dir / "cookie"));
}

}  // namespace
}  // namespace velmora::profiles
