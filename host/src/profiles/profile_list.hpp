#pragma once

// Plain operations on a profile list. Ids compare byte for byte.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "profiles/profile.hpp"

namespace velmora::profiles {

// A copy that shares nothing with the original.
Profile clone_profile(const Profile& profile);
std::vector<Profile> clone_profile_list(const std::vector<Profile>& list);

// Removes every profile with the id, keeping the others in order.
void remove_profile_by_id(std::vector<Profile>& list, std::string_view id);

// The position of the first profile with the id.
std::optional<std::size_t> find_profile_index(const std::vector<Profile>& list,
                                              std::string_view id);

// The ids of the guest profiles, in list order.
std::vector<std::string> guest_profile_ids(const std::vector<Profile>& list);

}  // namespace velmora::profiles
