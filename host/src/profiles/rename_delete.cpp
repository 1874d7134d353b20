// rename_profile and delete_profile.

#include "platform/files.hpp"
#include "profiles/commands.hpp"
#include "profiles/profile_list.hpp"
#include "profiles/store.hpp"

namespace velmora::profiles {

Result<Profile> rename_profile(ProfileManager& store, std::string id, std::string name) {
  auto list = store.profiles().lock();
  if (!list.ok()) return Error{list.error()};
  const std::optional<std::size_t> index = find_profile_index(**list, id);
  if (!index) return Error{"Profile not found"};
  Profile& profile = (**list)[*index];
  profile.name = std::move(name);
  Profile renamed = clone_profile(profile);
  store.save_profiles(**list);
  return renamed;
}

Result<void> delete_profile(ProfileManager& store, std::string id) {
  auto list = store.profiles().lock();
  if (!list.ok()) return Error{list.error()};
  std::vector<Profile>& profiles = **list;
  if (profiles.size() < 2) return Error{"Cannot delete the last profile"};
  remove_profile_by_id(profiles, id);

  auto active = store.active_id().lock();
  if (!active.ok()) return Error{active.error()};
  if (**active == id && !profiles.empty()) {
    Profile& successor = profiles.front();
    successor.is_active = true;
    store.write_active_profile(successor.id);
    **active = successor.id;
  }
  store.save_profiles(profiles);
  // Only a plain name leads to a directory directly inside `profiles`; any
  // other id could name `profiles` itself or a place outside it.
  if (is_plain_directory_name(id)) {
    (void)platform::remove_tree(store.application_data_dir() / "profiles" / id);
  }
  return {};
}

}  // namespace velmora::profiles
