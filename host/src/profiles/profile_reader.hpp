#pragma once

// The strict reader of profiles.json: a JSON array of records, each in the
// object form (the nine members in any order, unknown members scanned and
// dropped, no member twice) or the nine-element array form.

#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "profiles/profile.hpp"

namespace velmora::profiles {

// The whole list, or the description of the first fault; never a part of it.
Result<std::vector<Profile>> parse_profile_list(std::string_view text);

}  // namespace velmora::profiles
