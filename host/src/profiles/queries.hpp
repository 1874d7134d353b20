#pragma once

// The profile commands that read the store or switch the active profile.

#include <string>
#include <vector>

#include "base/result.hpp"
#include "profiles/profile.hpp"

namespace velmora::profiles {

class ProfileManager;

Result<std::vector<Profile>> get_profiles(ProfileManager& store);
Result<Profile> switch_profile(ProfileManager& store, std::string id);
Result<Profile> get_active_profile(ProfileManager& store);
Result<std::string> get_profile_data_path(ProfileManager& store, std::string id);

}  // namespace velmora::profiles
