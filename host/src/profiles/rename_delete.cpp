// rename_profile and delete_profile.

#include "profiles/rename_delete.hpp"

#include "os/files.hpp"
#include "profiles/profile_list.hpp"
#include "profiles/store.hpp"

namespace velmora::profiles {

Result<Profile> rename_profile(ProfileManager& store, std::string id, std::string name) {
  auto list = store.profiles().lock();
  if (!list.ok()) return Error{list.error()};
  const std::optional<std::size_t> index = find_profile_index(**list, id);
  if (!index) return Error{"Profile not found"};
  // The change reaches the list only once it is on disk.
  std::vector<Profile> renamed = clone_profile_list(**list);
  renamed[*index].name = std::move(name);
  if (Result<void> saved = store.save_profiles(renamed); !saved) return Error{saved.error()};
  **list = std::move(renamed);
  return clone_profile((**list)[*index]);
}

Result<void> delete_profile(ProfileManager& store, std::string id) {
  auto list = store.profiles().lock();
  if (!list.ok()) return Error{list.error()};
  // Counted on the list as it stands, whatever the id names.
  if ((**list).size() < 2) return Error{"Cannot delete the last profile"};
  std::vector<Profile> remaining = clone_profile_list(**list);
  remove_profile_by_id(remaining, id);

  auto active = store.active_id().lock();
  if (!active.ok()) {
    // As for every failed lock, what was done before it stays: the removal
    // holds in memory and reaches the disk with the next save.
    **list = std::move(remaining);
    return Error{active.error()};
  }
  std::string active_id = **active;
  // When every profile shared the id, the list is saved empty and the active
  // id stays: the next start begins again with the default profile.
  if (active_id == id && !remaining.empty()) {
    if (Result<void> writable = store.check_both_files_writable(); !writable) {
      return Error{writable.error()};
    }
    Profile& successor = remaining.front();
    successor.is_active = true;
    if (Result<void> written = store.write_active_profile(successor.id); !written) {
      return Error{written.error()};
    }
    if (Result<void> saved = store.save_profiles(remaining); !saved) {
      // Put the active id back so that the files agree with memory again.
      Result<void> restored = store.write_active_profile(active_id);
      if (restored) return Error{saved.error()};
      // active_profile names the successor and profiles.json still holds
      // the old list: memory takes both, as the next start would read them.
      for (Profile& profile : **list) profile.is_active = profile.id == successor.id;
      **active = successor.id;
      return failed_and_not_undone(saved, restored);
    }
    active_id = successor.id;
  } else if (Result<void> saved = store.save_profiles(remaining); !saved) {
    return Error{saved.error()};
  }
  **list = std::move(remaining);
  **active = std::move(active_id);

  // Only a plain name leads to a directory directly inside `profiles`; any
  // other id could name `profiles` itself or a place outside it.
  if (is_plain_directory_name(id)) {
    (void)os::remove_tree(store.application_data_dir() / "profiles" / id);
  }
  return {};
}

}  // namespace velmora::profiles
