#pragma once

// The profile commands that rename or delete a profile.

#include <string>

#include "base/result.hpp"
#include "profiles/profile.hpp"

namespace velmora::profiles {

class ProfileManager;

Result<Profile> rename_profile(ProfileManager& store, std::string id, std::string name);
Result<void> delete_profile(ProfileManager& store, std::string id);

}  // namespace velmora::profiles
