#pragma once

// The profile store: the profile list and the active id, each behind its own
// lock, and the files and directories that keep them between runs inside the
// application-data directory:
//
//   profiles.json      the whole list in the file form
//   active_profile     the active id, its bytes and nothing else
//   profiles/<id>/     one empty data directory per profile
//
// Locks are always taken list first, then active id, and released in the
// reverse order.

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/wall_clock.hpp"
#include "profiles/poisonable_lock.hpp"
#include "profiles/profile.hpp"

namespace velmora::profiles {

using Clock = std::function<platform::WallTime()>;

// Whether an id may name a directory inside `profiles`: not empty, not "."
// or "..", and free of "/", "\", ":" and NUL. Ids read from a hand-edited
// profiles.json may be anything, so only ids that pass are joined to a path.
bool is_plain_directory_name(std::string_view id);

// Writes the whole list to profiles.json, replacing the file only once the new
// text is safely on disk. Failures are not reported.
void save_profiles(const std::filesystem::path& directory, const std::vector<Profile>& list);

// Writes the id to active_profile in the same way. Failures are not reported.
void write_active_profile(const std::filesystem::path& directory, std::string_view id);

// The data directory of the profile, created with every missing directory
// above it (a failure is ignored). An id that is not a plain directory name
// has no data directory: the result is the empty path and nothing is made.
std::filesystem::path profile_data_dir(const std::filesystem::path& directory, std::string_view id);

// The profile with which a store that holds none starts; makes its directory.
Profile default_profile(const std::filesystem::path& directory, const Clock& clock);

class ProfileManager {
 public:
  // Loads the store from the directory, creating the directory, `profiles`
  // and every profile's data directory. Writes no file.
  explicit ProfileManager(std::filesystem::path application_data_dir,
                          Clock clock = platform::wall_clock_now);
  ProfileManager(const ProfileManager&) = delete;
  ProfileManager& operator=(const ProfileManager&) = delete;

  const std::filesystem::path& application_data_dir() const { return directory_; }
  PoisonableLock<std::vector<Profile>>& profiles() { return profiles_; }
  PoisonableLock<std::string>& active_id() { return active_id_; }
  platform::WallTime now() const { return clock_(); }

  // save_profiles for this store, called with the list lock held. When the
  // profiles.json found at start was refused, it is first kept as
  // profiles.json.bak, so that a bad hand edit is never silently lost; while
  // that fails, the file is left alone and the list is not saved.
  void save_profiles(const std::vector<Profile>& list);
  void write_active_profile(std::string_view id);

 private:
  std::filesystem::path directory_;
  Clock clock_;
  PoisonableLock<std::vector<Profile>> profiles_;
  PoisonableLock<std::string> active_id_;
  std::atomic<bool> keep_refused_file_{false};
};

}  // namespace velmora::profiles
