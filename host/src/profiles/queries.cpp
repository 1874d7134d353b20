// get_profiles, switch_profile, get_active_profile and get_profile_data_path.

#include "profiles/queries.hpp"

#include "os/files.hpp"
#include "profiles/path_text.hpp"
#include "profiles/profile_list.hpp"
#include "profiles/store.hpp"

namespace velmora::profiles {

Result<std::vector<Profile>> get_profiles(ProfileManager& store) {
  auto list = store.profiles().lock();
  if (!list.ok()) return Error{list.error()};
  return clone_profile_list(**list);
}

Result<Profile> switch_profile(ProfileManager& store, std::string id) {
  auto list = store.profiles().lock();
  if (!list.ok()) return Error{list.error()};
  std::vector<Profile>& profiles = **list;
  const std::optional<std::size_t> index = find_profile_index(profiles, id);
  if (!index) return Error{"Profile not found"};
  // The answer carries the flag from before the switch.
  Profile chosen = clone_profile(profiles[*index]);
  if (Result<void> writable = store.check_both_files_writable(); !writable) {
    return Error{writable.error()};
  }
  std::vector<Profile> switched = clone_profile_list(profiles);
  for (Profile& profile : switched) profile.is_active = profile.id == id;
  if (Result<void> saved = store.save_profiles(switched); !saved) return Error{saved.error()};
  if (Result<void> written = store.write_active_profile(id); !written) {
    // Put the old flags back. Even when that fails, memory already holds
    // what the next start reads: the list is the same, and the flags are
    // worked out again from active_profile, which still names the old id.
    Result<void> restored = store.save_profiles(profiles);
    if (!restored) return failed_and_not_undone(written, restored);
    return Error{written.error()};
  }
  profiles = std::move(switched);
  auto active = store.active_id().lock();
  // As for every failed lock, what was done before it stays: both files and
  // the flags in memory name the new profile, the active id does not.
  if (!active.ok()) return Error{active.error()};
  **active = std::move(id);
  return chosen;
}

Result<Profile> get_active_profile(ProfileManager& store) {
  auto list = store.profiles().lock();
  if (!list.ok()) return Error{list.error()};
  auto active = store.active_id().lock();
  if (!active.ok()) return Error{active.error()};
  const std::optional<std::size_t> index = find_profile_index(**list, **active);
  if (!index) return Error{"No active profile"};
  return clone_profile((**list)[*index]);
}

Result<std::string> get_profile_data_path(ProfileManager& store, std::string id) {
  // Only a plain name may become a path: nothing outside `profiles` is made.
  if (!is_plain_directory_name(id)) return Error{"Invalid profile id"};
  const std::filesystem::path path = store.application_data_dir() / "profiles" / id;
  Result<void> made = os::make_directory_with_parents(path);
  if (!made.ok()) return Error{made.error()};
  return path_text(path);
}

}  // namespace velmora::profiles
