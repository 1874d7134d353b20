// create_profile and open_guest_profile.

#include "platform/files.hpp"
#include "profiles/avatar.hpp"
#include "profiles/commands.hpp"
#include "profiles/epoch_time.hpp"
#include "profiles/profile_list.hpp"
#include "profiles/store.hpp"
#include "profiles/utf8.hpp"

namespace velmora::profiles {
namespace {

// The second hold of both commands: the new record joins the end of the list,
// which is saved while the lock is still held.
Result<Profile> append_and_save(ProfileManager& store, Profile profile) {
  auto list = store.profiles().lock();
  if (!list.ok()) return Error{list.error()};
  (*list)->push_back(clone_profile(profile));
  store.save_profiles(**list);
  return profile;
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
  const std::filesystem::path data_dir = profile_data_dir(store.application_data_dir(), id);

  Profile profile;
  profile.id = id;
  profile.name = std::move(name);
  profile.email = email.value_or("");
  profile.avatar = avatar_for_count(count);
  profile.created_at = epoch_seconds_text(store.now());
  profile.data_path = path_text(data_dir);

  return append_and_save(store, std::move(profile));
}

Result<Profile> open_guest_profile(ProfileManager& store) {
  const std::filesystem::path profiles_dir = store.application_data_dir() / "profiles";
  {
    auto list = store.profiles().lock();
    if (!list.ok()) return Error{list.error()};
    for (const std::string& id : guest_profile_ids(**list)) {
      remove_profile_by_id(**list, id);
      // An id from a hand-edited file that is not a plain name has no
      // directory of its own; removing by it could reach outside `profiles`.
      if (is_plain_directory_name(id)) (void)platform::remove_tree(profiles_dir / id);
    }
    store.save_profiles(**list);
  }

  const std::string id = "guest_" + epoch_seconds_text(store.now());
  const std::filesystem::path data_dir = profile_data_dir(store.application_data_dir(), id);

  Profile profile;
  profile.id = id;
  profile.name = "Visitante";
  profile.avatar = "V";
  profile.created_at = epoch_seconds_text(store.now());
  profile.is_guest = true;
  profile.data_path = path_text(data_dir);

  return append_and_save(store, std::move(profile));
}

}  // namespace velmora::profiles
