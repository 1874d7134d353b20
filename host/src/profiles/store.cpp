#include "profiles/store.hpp"

#include <utility>

#include "base/utf8.hpp"
#include "platform/files.hpp"
#include "profiles/epoch_time.hpp"
#include "profiles/profile_json.hpp"
#include "profiles/profile_reader.hpp"
#include "profiles/utf8.hpp"

namespace velmora::profiles {
namespace {

constexpr const char* profiles_file_name = "profiles.json";
constexpr const char* refused_file_name = "profiles.json.bak";
constexpr const char* active_file_name = "active_profile";

struct LoadedList {
  std::vector<Profile> profiles;
  // profiles.json exists but could not be taken as a list.
  bool refused = false;
};

LoadedList load_profile_list(const std::filesystem::path& directory) {
  const std::filesystem::path file = directory / profiles_file_name;
  if (!platform::path_exists(file)) return {};
  Result<std::string> text = platform::read_file(file);
  if (!text.ok() || !is_valid_utf8(*text)) return {{}, true};
  Result<std::vector<Profile>> list = parse_profile_list(*text);
  if (!list.ok()) return {{}, true};
  return {std::move(list).value(), false};
}

std::string load_active_id(const std::filesystem::path& directory) {
  Result<std::string> text = platform::read_file(directory / active_file_name);
  if (!text.ok() || !is_valid_utf8(*text)) return "default";
  const std::string_view id = trim_unicode_whitespace(*text);
  if (id.empty()) return "default";
  return std::string(id);
}

}  // namespace

bool is_plain_directory_name(std::string_view id) {
  if (id.empty() || id == "." || id == "..") return false;
  return id.find_first_of(std::string_view("/\\:\0", 4)) == std::string_view::npos;
}

void save_profiles(const std::filesystem::path& directory, const std::vector<Profile>& list) {
  (void)platform::make_directory_with_parents(directory);
  (void)platform::write_file_atomically(directory / profiles_file_name,
                                        profile_list_file_text(list));
}

void write_active_profile(const std::filesystem::path& directory, std::string_view id) {
  (void)platform::make_directory_with_parents(directory);
  (void)platform::write_file_atomically(directory / active_file_name, id);
}

std::filesystem::path profile_data_dir(const std::filesystem::path& directory,
                                       std::string_view id) {
  if (!is_plain_directory_name(id)) return {};
  std::filesystem::path path = directory / "profiles" / id;
  (void)platform::make_directory_with_parents(path);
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
  (void)platform::make_directory_with_parents(directory_);
  (void)platform::make_directory_with_parents(directory_ / "profiles");

  LoadedList loaded = load_profile_list(directory_);
  keep_refused_file_.store(loaded.refused);
  std::vector<Profile>& list = loaded.profiles;
  if (list.empty()) list.push_back(default_profile(directory_, clock_));
  // Paths stored in the file are never trusted; each start works them out.
  for (Profile& profile : list) {
    profile.data_path = path_text(profile_data_dir(directory_, profile.id));
  }

  std::string active = load_active_id(directory_);
  for (Profile& profile : list) profile.is_active = profile.id == active;

  // No other thread can see the store yet, so these holds never wait.
  **profiles_.lock() = std::move(list);
  **active_id_.lock() = std::move(active);
}

void ProfileManager::save_profiles(const std::vector<Profile>& list) {
  (void)platform::make_directory_with_parents(directory_);
  if (keep_refused_file_.load()) {
    const std::filesystem::path file = directory_ / profiles_file_name;
    if (platform::path_exists(file) &&
        !platform::rename_path(file, directory_ / refused_file_name).ok()) {
      return;
    }
    keep_refused_file_.store(false);
  }
  profiles::save_profiles(directory_, list);
}

void ProfileManager::write_active_profile(std::string_view id) {
  profiles::write_active_profile(directory_, id);
}

}  // namespace velmora::profiles
