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
// one that the next start reads. A command that writes two files and cannot
// undo the first when the second fails changes memory to what is now on
// disk, for the same reason. A poisoned active-id lock is the exception, as
// the rule for poisoned locks wants what was done before it to stay:
// delete_profile then keeps its removal in memory without having written it,
// and switch_profile has written both files and set the flags in memory but
// keeps the old active id. Files that the store refuses at start are never
// lost: they are set aside under a backup name before the first write that
// would replace them. Files that it cannot read at all are never written.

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

// The data directory of the profile, created with every missing directory
// above it (a failure is ignored). An id that is not a plain directory name
// has no data directory: the result is the empty path and nothing is made.
std::filesystem::path profile_data_dir(const std::filesystem::path& directory, std::string_view id);

// The profile with which a store that holds none starts; makes its directory.
Profile default_profile(const std::filesystem::path& directory, const Clock& clock);

// The most that the store reads of profiles.json: far above the file form of
// a million profiles, which takes about 375 MB with names, e-mails and
// paths of common length.
inline constexpr std::size_t max_store_file_bytes = std::size_t{1} << 30;

// The least bound on what the store reads of active_profile, which holds one
// id: the store's own ids take under 40 bytes.
inline constexpr std::size_t min_active_file_bound = std::size_t{64} << 10;

// The most that the store reads of active_profile when profiles.json held
// `list_file_bytes` bytes. Every id of the list is shorter than the list's
// file, so whatever id a switch wrote is read back; a longer file can name
// no listed profile and is never read whole.
std::size_t active_file_bound(std::size_t list_file_bytes);

class ProfileManager {
 public:
  // Loads the store from the directory, creating the directory, `profiles`
  // and every profile's data directory, and removes what an interrupted
  // command of an earlier run left there: temporary files, and empty
  // directories in `profiles` that no listed profile names. Writes no file.
  //
  // Each file is found missing, read, refused or unreadable:
  // - Only regular files (or links to them) within a bound are read:
  //   max_store_file_bytes for profiles.json, active_file_bound of the
  //   list's size for active_profile. A profiles.json that is anything else or that the
  //   reader refuses counts as refused: the store starts with the default
  //   profile and sets the file aside at the first save. An active_profile
  //   that is no regular file or too long gives the id "default" and is set
  //   aside before its first write, never overwritten.
  // - A file that exists but cannot be opened or read (no permission, an
  //   I/O error, no descriptors left) is unreadable: the store starts as if
  //   it were missing and never touches it in this run. Every write of it
  //   fails with "Cannot write <name>: it could not be read at start:
  //   <message> (os error N)"; the next start reads it again.
  explicit ProfileManager(std::filesystem::path application_data_dir,
                          Clock clock = os::wall_clock_now);
  ProfileManager(const ProfileManager&) = delete;
  ProfileManager& operator=(const ProfileManager&) = delete;

  const std::filesystem::path& application_data_dir() const { return directory_; }
  PoisonableLock<std::vector<Profile>>& profiles() { return profiles_; }
  PoisonableLock<std::string>& active_id() { return active_id_; }
  os::WallTime now() const { return clock_(); }

  // Writes the whole list to profiles.json, replacing the file only once the
  // new text is safely on disk; on failure the old file stays as it was and
  // the error names it: "Cannot write profiles.json: <message> (os error N)".
  // Called with the list lock held. When the profiles.json found at start
  // was refused, it is first moved to
  // profiles.json.bak, or .bak.1, .bak.2 and so on, a name that no earlier
  // backup holds, so that a bad hand edit is never lost. When that move
  // fails, the save fails with "Cannot set aside the unreadable
  // profiles.json: <message> (os error N)", nothing is written, and the next
  // save tries again. A profiles.json that could not be read at start is
  // never written.
  Result<void> save_profiles(const std::vector<Profile>& list);

  // Writes the bare id to active_profile in the same way; the error reads
  // "Cannot write active_profile: <message> (os error N)". Called with the
  // list lock held. An active_profile that was refused at start is set aside first in the same
  // way, as active_profile.bak and so on, and one that could not be read is
  // never written.
  Result<void> write_active_profile(std::string_view id);

  // Fails as the first write would when either file could not be read at
  // start. Commands that write both files ask first, so that they never
  // write one and then fail on the other.
  Result<void> check_both_files_writable() const;

 private:
  // What construction found in one of the two files, for its writes.
  struct FileAtStart {
    // Refused and not yet set aside. Only writes change it, and writes
    // happen with the list lock held.
    std::atomic<bool> set_aside_pending{false};
    // The error of the failed read, or empty when there was none. Set by
    // construction only.
    std::string read_error;
  };

  Result<void> write_file(FileAtStart& file, const char* name, std::string_view content);

  std::filesystem::path directory_;
  Clock clock_;
  PoisonableLock<std::vector<Profile>> profiles_;
  PoisonableLock<std::string> active_id_;
  FileAtStart list_file_;
  FileAtStart active_file_;
};

// The failure of a command that could not write its change and then could
// not undo what it had already written: both texts, first the failure, then
// that of the undo.
Error failed_and_not_undone(const Result<void>& failure, const Result<void>& undo);

}  // namespace velmora::profiles
