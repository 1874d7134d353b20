#pragma once

// The JSON forms of a Profile: the object form that commands answer with, the
// list form of get_profiles and the file form of profiles.json.

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "json/pretty_writer.hpp"
#include "profiles/profile.hpp"

namespace velmora::profiles {

// An object with the nine members in declaration order.
nlohmann::ordered_json profile_to_json(const Profile& profile);

// An array of object forms in list order; takes the list over.
nlohmann::ordered_json profile_list_to_json(std::vector<Profile> list);

// Appends one record to the writer at its current nesting level.
void write_profile_pretty(const Profile& profile, json::PrettyWriter& writer);

// The whole text of profiles.json for the list.
std::string profile_list_file_text(const std::vector<Profile>& list);

}  // namespace velmora::profiles
