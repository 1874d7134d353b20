// create_profile and open_guest_profile.

#include "profiles/creation.hpp"

#include <optional>
#include <utility>

#include "os/files.hpp"
#include "profiles/avatar.hpp"
#include "profiles/epoch_time.hpp"
#include "profiles/path_text.hpp"
#include "profiles/profile_list.hpp"
#include "profiles/store.hpp"

namespace velmora::profiles {
namespace {

// The data directory of a new profile, and whether this command made it:
// only then may a failed save take it away again. An id that two profiles
// share (made within one clock step) finds the directory there already.
struct NewDataDir {
  std::filesystem::path path;
  bool made = false;
};

NewDataDir make_new_data_dir(const ProfileManager& store, std::string_view id) {
  const std::filesystem::path& directory = store.application_data_dir();
  const bool existed = is_plain_directory_name(id) && os::path_exists(directory / "profiles" / id);
  std::filesystem::path path = profile_data_dir(directory, id);
  const bool made = !existed && !path.empty() && os::path_exists(path);
  return {std::move(path), made};
}

// Removes the data directories of the guests that open_guest_profile took
// out of the list. When the new guest got the id of an earlier one (both
// opened within one second), its directory is made again, empty.
void remove_guest_directories(const ProfileManager& store, const std::vector<std::string>& ids,
                              std::optional<std::string_view> new_guest_id) {
  const std::filesystem::path profiles_dir = store.application_data_dir() / "profiles";
  for (const std::string& id : ids) {
    // An id from a hand-edited file that is not a plain name has no
    // directory of its own; removing by it could reach outside `profiles`.
    if (!is_plain_directory_name(id)) continue;
    (void)os::remove_tree(profiles_dir / id);
    if (new_guest_id && *new_guest_id == id) {
      (void)profile_data_dir(store.application_data_dir(), id);
    }
  }
}

}  // namespace

Result<Profile> create_profile(ProfileManager& store, std::string name,
                               std::optional<std::string> email) {
  const std::string id = "profile_" + epoch_nanoseconds_text(store.now());
  std::size_t count;
  {
    auto list = store.profiles().lock();
    if (!list.ok()) return Error{list.error()};
    count = (*list)->size();
  }
  // The directory is made with no lock held: it touches nothing of the store.
  const NewDataDir data_dir = make_new_data_dir(store, id);

  Profile profile;
  profile.id = id;
  profile.name = std::move(name);
  profile.email = email.value_or("");
  profile.avatar = avatar_for_count(count);
  profile.created_at = epoch_seconds_text(store.now());
  profile.data_path = path_text(data_dir.path);

  auto list = store.profiles().lock();
  if (!list.ok()) return Error{list.error()};
  // The new record joins the list only once the longer list is on disk.
  std::vector<Profile> longer = clone_profile_list(**list);
  longer.push_back(clone_profile(profile));
  if (Result<void> saved = store.save_profiles(longer); !saved) {
    if (data_dir.made) (void)os::remove_tree(data_dir.path);
    return Error{saved.error()};
  }
  **list = std::move(longer);
  return profile;
}

Result<Profile> open_guest_profile(ProfileManager& store) {
  std::vector<std::string> old_guests;
  // The list as it was, to put back should the second save fail.
  std::vector<Profile> before;
  {
    auto list = store.profiles().lock();
    if (!list.ok()) return Error{list.error()};
    old_guests = guest_profile_ids(**list);
    std::vector<Profile> without = clone_profile_list(**list);
    for (const std::string& id : old_guests) remove_profile_by_id(without, id);
    if (Result<void> saved = store.save_profiles(without); !saved) return Error{saved.error()};
    before = std::exchange(**list, std::move(without));
  }

  const std::string id = "guest_" + epoch_seconds_text(store.now());
  const NewDataDir data_dir = make_new_data_dir(store, id);

  Profile profile;
  profile.id = id;
  profile.name = "Visitante";
  profile.avatar = "V";
  profile.created_at = epoch_seconds_text(store.now());
  profile.is_guest = true;
  profile.data_path = path_text(data_dir.path);

  auto list = store.profiles().lock();
  if (!list.ok()) {
    // The first save stands, so the earlier guests are gone for good.
    remove_guest_directories(store, old_guests, id);
    return Error{list.error()};
  }
  // Commands run one at a time, so the list is still the one saved above.
  std::vector<Profile> longer = clone_profile_list(**list);
  longer.push_back(clone_profile(profile));
  if (Result<void> saved = store.save_profiles(longer); !saved) {
    if (data_dir.made) (void)os::remove_tree(data_dir.path);
    Result<void> restored = store.save_profiles(before);
    if (!restored) {
      // The file and memory still agree on the list without them.
      remove_guest_directories(store, old_guests, std::nullopt);
      return failed_and_not_undone(saved, restored);
    }
    // The earlier guests are back in the file, so back in memory too; their
    // directories were never touched.
    **list = std::move(before);
    return Error{saved.error()};
  }
  **list = std::move(longer);
  // Directories go only now that no write can fail any more and bring the
  // earlier guests back.
  remove_guest_directories(store, old_guests, id);
  return profile;
}

}  // namespace velmora::profiles
