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
//
// A write that fails is reported, and the commands change nothing in memory
// until their writes have succeeded, so the list that the page sees is the
// one that the next start reads. Files that the store cannot read at start
// are never lost: they are set aside under a backup name before the first
// write that would replace them.

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "os/wall_clock.hpp"
#include "profiles/poisonable_lock.hpp"
#include "profiles/profile.hpp"

namespace velmora::profiles {

using Clock = std::function<os::WallTime()>;

// Whether an id may name a directory inside `profiles`: not empty, not "."
// or "..", and free of "/", "\", ":" and NUL. Ids read from a hand-edited
// profiles.json may be anything, so only ids that pass are joined to a path.
bool is_plain_directory_name(std::string_view id);

// Writes the whole list to profiles.json, replacing the file only once the new
// text is safely on disk; on failure the old file stays as it was. The error
// names the file: "Cannot write profiles.json: <message> (os error N)".
Result<void> save_profiles(const std::filesystem::path& directory,
                           const std::vector<Profile>& list);

// Writes the id to active_profile in the same way; the error reads
// "Cannot write active_profile: <message> (os error N)".
Result<void> write_active_profile(const std::filesystem::path& directory, std::string_view id);

// The data directory of the profile, created with every missing directory
// above it (a failure is ignored). An id that is not a plain directory name
// has no data directory: the result is the empty path and nothing is made.
std::filesystem::path profile_data_dir(const std::filesystem::path& directory, std::string_view id);

// The profile with which a store that holds none starts; makes its directory.
Profile default_profile(const std::filesystem::path& directory, const Clock& clock);

// The most that the store reads of either file: far above the file form of
// a million profiles, which takes about 375 MB with names, e-mails and
// paths of common length.
inline constexpr std::size_t max_store_file_bytes = std::size_t{1} << 30;

class ProfileManager {
 public:
  // Loads the store from the directory, creating the directory, `profiles`
  // and every profile's data directory, and removes the temporary files that
  // an interrupted write of an earlier run left there. Writes no file.
  //
  // Only regular files (or links to them) of at most max_store_file_bytes
  // are read. A profiles.json that is anything else, cannot be read or is
  // refused by the reader counts as refused: the store starts with the
  // default profile and sets the file aside at the first save. An
  // active_profile that is not a regular file gives the id "default" and is
  // set aside before its first write, since a directory there would make
  // every write fail.
  explicit ProfileManager(std::filesystem::path application_data_dir,
                          Clock clock = os::wall_clock_now);
  ProfileManager(const ProfileManager&) = delete;
  ProfileManager& operator=(const ProfileManager&) = delete;

  const std::filesystem::path& application_data_dir() const { return directory_; }
  PoisonableLock<std::vector<Profile>>& profiles() { return profiles_; }
  PoisonableLock<std::string>& active_id() { return active_id_; }
  os::WallTime now() const { return clock_(); }

  // save_profiles for this store, called with the list lock held. When the
  // profiles.json found at start was refused, it is first moved to
  // profiles.json.bak, or .bak.1, .bak.2 and so on, a name that no earlier
  // backup holds, so that a bad hand edit is never lost. When that move
  // fails, the save fails with "Cannot set aside the unreadable
  // profiles.json: <message> (os error N)", nothing is written, and the next
  // save tries again.
  Result<void> save_profiles(const std::vector<Profile>& list);

  // write_active_profile for this store, called with the list lock held; an
  // active_profile that was no regular file at start is set aside first in
  // the same way, as active_profile.bak and so on.
  Result<void> write_active_profile(std::string_view id);

 private:
  std::filesystem::path directory_;
  Clock clock_;
  PoisonableLock<std::vector<Profile>> profiles_;
  PoisonableLock<std::string> active_id_;
  // Whether a file found at start still has to be set aside. Only writes
  // change them, and writes happen with the list lock held.
  std::atomic<bool> set_aside_list_file_{false};
  std::atomic<bool> set_aside_active_file_{false};
};

}  // namespace velmora::profiles
