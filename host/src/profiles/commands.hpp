#pragma once

// The eight profile commands that the page may call. Each works on the one
// shared ProfileManager and returns its value or an error text; every profile
// or list handed out is a copy that the caller owns.

#include <optional>
#include <string>
#include <vector>

#include "base/result.hpp"
#include "profiles/profile.hpp"

namespace velmora::profiles {

class ProfileManager;

Result<std::vector<Profile>> get_profiles(ProfileManager& store);
Result<std::string> get_profile_data_path(ProfileManager& store, std::string id);
Result<Profile> create_profile(ProfileManager& store, std::string name,
                               std::optional<std::string> email);
Result<Profile> open_guest_profile(ProfileManager& store);
Result<Profile> switch_profile(ProfileManager& store, std::string id);
Result<void> delete_profile(ProfileManager& store, std::string id);
Result<Profile> rename_profile(ProfileManager& store, std::string id, std::string name);
Result<Profile> get_active_profile(ProfileManager& store);

}  // namespace velmora::profiles
