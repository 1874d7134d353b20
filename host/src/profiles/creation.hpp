#pragma once

// The profile commands that add a profile: a named one or the guest.

#include <optional>
#include <string>

#include "base/result.hpp"
#include "profiles/profile.hpp"

namespace velmora::profiles {

class ProfileManager;

Result<Profile> create_profile(ProfileManager& store, std::string name,
                               std::optional<std::string> email);
Result<Profile> open_guest_profile(ProfileManager& store);

}  // namespace velmora::profiles
