#include "profiles/store.hpp"

#include <algorithm>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "base/utf8.hpp"
#include "os/files.hpp"
#include "profiles/epoch_time.hpp"
#include "profiles/path_text.hpp"
#include "profiles/profile_json.hpp"
#include "profiles/profile_list.hpp"
#include "profiles/profile_reader.hpp"
#include "profiles/whitespace.hpp"

namespace velmora::profiles {
namespace {

constexpr const char* list_file_name = "profiles.json";
constexpr const char* active_file_name = "active_profile";

// What construction found in one of the store's files.
enum class Found { missing, read, refused, unreadable };

// What a read found before its content is looked at, and for an unreadable
// file the error.
struct FileAtLoad {
  Found found;
  std::string read_error;
};

FileAtLoad classify(const os::FileRead& file) {
  switch (file.outcome) {
    case os::ReadOutcome::missing:
      return {Found::missing, {}};
    case os::ReadOutcome::failed:
      return {Found::unreadable, os::os_error_text(file.error)};
    case os::ReadOutcome::not_regular_file:
    case os::ReadOutcome::too_large:
      // No write could replace a directory, and no file that large is the
      // store's: both are set aside rather than lost.
      return {Found::refused, {}};
    case os::ReadOutcome::read:
      break;
  }
  return {Found::read, {}};
}

struct LoadedList {
  std::vector<Profile> profiles;
  FileAtLoad file{Found::missing, {}};
  // The size of the file whose profiles were taken, or 0.
  std::size_t file_bytes = 0;
};

LoadedList load_profile_list(const std::filesystem::path& directory) {
  os::FileRead file = os::read_regular_file(directory / list_file_name, max_store_file_bytes);
  FileAtLoad found = classify(file);
  if (found.found != Found::read) return {{}, std::move(found)};
  if (!is_valid_utf8(file.content)) return {{}, {Found::refused, {}}};
  Result<std::vector<Profile>> list = parse_profile_list(file.content);
  if (!list.ok()) return {{}, {Found::refused, {}}};
  return {std::move(list).value(), std::move(found), file.content.size()};
}

struct LoadedActiveId {
  std::string id = "default";
  FileAtLoad file{Found::missing, {}};
};

LoadedActiveId load_active_id(const std::filesystem::path& directory, std::size_t bound) {
  os::FileRead file = os::read_regular_file(directory / active_file_name, bound);
  FileAtLoad found = classify(file);
  if (found.found != Found::read) return {"default", std::move(found)};
  // Text that is no id is simply replaced at the next write.
  const std::string_view id =
      is_valid_utf8(file.content) ? trim_unicode_whitespace(file.content) : std::string_view();
  return {id.empty() ? "default" : std::string(id), std::move(found)};
}

// Writes `content` as the file `name` of the directory, the error naming it.
Result<void> write_store_file(const std::filesystem::path& directory, const char* name,
                              std::string_view content) {
  // A missing directory shows in the write's own error.
  (void)os::make_directory_with_parents(directory);
  Result<void> written = os::write_file_atomically(directory / name, content);
  if (!written.ok()) return Error{std::string("Cannot write ") + name + ": " + written.error()};
  return {};
}

// Moves the file `name` that the store refused to a backup name of its own,
// once; `pending` stays set until that has happened.
Result<void> set_aside(const std::filesystem::path& directory, const char* name,
                       std::atomic<bool>& pending) {
  if (!pending.load()) return {};
  const std::filesystem::path file = directory / name;
  Result<bool> moved = os::move_to_free_name(file, directory / (std::string(name) + ".bak"));
  if (!moved.ok()) {
    return Error{std::string("Cannot set aside the unreadable ") + name + ": " + moved.error()};
  }
  pending.store(false);
  return {};
}

// Fails for a file that could not be read at start: a write would replace
// content that the store never saw.
Result<void> check_read_at_start(const std::string& read_error, const char* name) {
  if (read_error.empty()) return {};
  return Error{std::string("Cannot write ") + name +
               ": it could not be read at start: " + read_error};
}

}  // namespace

bool is_plain_directory_name(std::string_view id) {
  if (id.empty() || id == "." || id == "..") return false;
  return id.find_first_of(std::string_view("/\\:\0", 4)) == std::string_view::npos;
}

std::size_t active_file_bound(std::size_t list_file_bytes) {
  return std::max(min_active_file_bound, list_file_bytes);
}

std::filesystem::path profile_data_dir(const std::filesystem::path& directory,
                                       std::string_view id) {
  if (!is_plain_directory_name(id)) return {};
  std::filesystem::path path = directory / "profiles" / id;
  (void)os::make_directory_with_parents(path);
  return path;
}

Profile default_profile(const std::filesystem::path& directory, const Clock& clock) {
  const std::filesystem::path data_dir = profile_data_dir(directory, "default");
  Profile profile;
  profile.id = "default";
  profile.name = "Velmora Seldar";
  profile.avatar = "T";
  profile.created_at = epoch_seconds_text(clock());
  profile.is_active = true;
  profile.data_path = path_text(data_dir);
  return profile;
}

ProfileManager::ProfileManager(std::filesystem::path application_data_dir, Clock clock)
    : directory_(std::move(application_data_dir)), clock_(std::move(clock)) {
  (void)os::make_directory_with_parents(directory_);
  (void)os::make_directory_with_parents(directory_ / "profiles");
  // Before this process writes anything: its own temporary names are new.
  os::remove_leftover_temporaries(directory_ / list_file_name);
  os::remove_leftover_temporaries(directory_ / active_file_name);

  LoadedList loaded = load_profile_list(directory_);
  list_file_.set_aside_pending.store(loaded.file.found == Found::refused);
  list_file_.read_error = std::move(loaded.file.read_error);
  std::vector<Profile>& list = loaded.profiles;
  if (list.empty()) list.push_back(default_profile(directory_, clock_));
  // Paths stored in the file are never trusted; each start works them out.
  for (Profile& profile : list) {
    profile.data_path = path_text(profile_data_dir(directory_, profile.id));
  }
  // A command killed between making a profile's directory and saving the
  // list leaves the directory without a profile. Only empty ones go: one
  // that holds anything may matter to someone. A list that could not be
  // taken says nothing about which directories are orphans.
  if (loaded.file.found == Found::read || loaded.file.found == Found::missing) {
    // A set, so that a large store is not checked name by name against
    // every profile.
    std::unordered_set<std::string_view> named;
    for (const Profile& profile : list) named.insert(profile.id);
    os::remove_empty_subdirectories(
        directory_ / "profiles", [&named](std::string_view name) { return named.contains(name); });
  }

  LoadedActiveId active = load_active_id(directory_, active_file_bound(loaded.file_bytes));
  active_file_.set_aside_pending.store(active.file.found == Found::refused);
  active_file_.read_error = std::move(active.file.read_error);
  for (Profile& profile : list) profile.is_active = profile.id == active.id;

  // No other thread can see the store yet, so these holds never wait.
  **profiles_.lock() = std::move(list);
  **active_id_.lock() = std::move(active.id);
}

Result<void> ProfileManager::write_file(FileAtStart& file, const char* name,
                                        std::string_view content) {
  if (Result<void> readable = check_read_at_start(file.read_error, name); !readable) {
    return readable;
  }
  if (Result<void> moved = set_aside(directory_, name, file.set_aside_pending); !moved) {
    return moved;
  }
  return write_store_file(directory_, name, content);
}

Result<void> ProfileManager::save_profiles(const std::vector<Profile>& list) {
  return write_file(list_file_, list_file_name, profile_list_file_text(list));
}

Result<void> ProfileManager::write_active_profile(std::string_view id) {
  return write_file(active_file_, active_file_name, id);
}

Result<void> ProfileManager::check_both_files_writable() const {
  if (Result<void> list = check_read_at_start(list_file_.read_error, list_file_name); !list) {
    return list;
  }
  return check_read_at_start(active_file_.read_error, active_file_name);
}

Error failed_and_not_undone(const Result<void>& failure, const Result<void>& undo) {
  return Error{failure.error() + "; undoing the change failed too: " + undo.error()};
}

}  // namespace velmora::profiles
