#include "profiles/store.hpp"

#include <utility>

#include "base/utf8.hpp"
#include "os/files.hpp"
#include "profiles/epoch_time.hpp"
#include "profiles/path_text.hpp"
#include "profiles/profile_json.hpp"
#include "profiles/profile_reader.hpp"
#include "profiles/whitespace.hpp"

namespace velmora::profiles {
namespace {

constexpr const char* list_file_name = "profiles.json";
constexpr const char* active_file_name = "active_profile";

struct LoadedList {
  std::vector<Profile> profiles;
  // profiles.json exists but could not be taken as a list.
  bool refused = false;
};

LoadedList load_profile_list(const std::filesystem::path& directory) {
  os::FileRead file = os::read_regular_file(directory / list_file_name, max_store_file_bytes);
  if (file.outcome == os::ReadOutcome::missing) return {};
  if (file.outcome != os::ReadOutcome::read || !is_valid_utf8(file.content)) {
    return {{}, true};
  }
  Result<std::vector<Profile>> list = parse_profile_list(file.content);
  if (!list.ok()) return {{}, true};
  return {std::move(list).value(), false};
}

struct LoadedActiveId {
  std::string id;
  // active_profile exists but is no regular file, so no write could replace it.
  bool not_regular_file = false;
};

LoadedActiveId load_active_id(const std::filesystem::path& directory) {
  os::FileRead file = os::read_regular_file(directory / active_file_name, max_store_file_bytes);
  const bool not_regular = file.outcome == os::ReadOutcome::not_regular_file;
  if (file.outcome != os::ReadOutcome::read || !is_valid_utf8(file.content)) {
    return {"default", not_regular};
  }
  const std::string_view id = trim_unicode_whitespace(file.content);
  if (id.empty()) return {"default", false};
  return {std::string(id), false};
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

// Moves the file `name` that the store could not use to a backup name of its
// own, once; `pending` stays set until that has happened.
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

}  // namespace

bool is_plain_directory_name(std::string_view id) {
  if (id.empty() || id == "." || id == "..") return false;
  return id.find_first_of(std::string_view("/\\:\0", 4)) == std::string_view::npos;
}

Result<void> save_profiles(const std::filesystem::path& directory,
                           const std::vector<Profile>& list) {
  return write_store_file(directory, list_file_name, profile_list_file_text(list));
}

Result<void> write_active_profile(const std::filesystem::path& directory, std::string_view id) {
  return write_store_file(directory, active_file_name, id);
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
  set_aside_list_file_.store(loaded.refused);
  std::vector<Profile>& list = loaded.profiles;
  if (list.empty()) list.push_back(default_profile(directory_, clock_));
  // Paths stored in the file are never trusted; each start works them out.
  for (Profile& profile : list) {
    profile.data_path = path_text(profile_data_dir(directory_, profile.id));
  }

  LoadedActiveId active = load_active_id(directory_);
  set_aside_active_file_.store(active.not_regular_file);
  for (Profile& profile : list) profile.is_active = profile.id == active.id;

  // No other thread can see the store yet, so these holds never wait.
  **profiles_.lock() = std::move(list);
  **active_id_.lock() = std::move(active.id);
}

Result<void> ProfileManager::save_profiles(const std::vector<Profile>& list) {
  if (Result<void> moved = set_aside(directory_, list_file_name, set_aside_list_file_); !moved) {
    return moved;
  }
  return profiles::save_profiles(directory_, list);
}

Result<void> ProfileManager::write_active_profile(std::string_view id) {
  if (Result<void> moved = set_aside(directory_, active_file_name, set_aside_active_file_);
      !moved) {
    return moved;
  }
  return profiles::write_active_profile(directory_, id);
}

}  // namespace velmora::profiles
