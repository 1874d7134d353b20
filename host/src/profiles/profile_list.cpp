/*
 * Small helpers over a profile vector that match ids by exact string equality. The clones are
 * plain value copies, and removal and lookup scan the whole list from the front.
 */
#include "profiles/profile_list.hpp"

#include <algorithm>

namespace velmora::profiles {

Profile clone_profile(const Profile& profile) { return profile; }

std::vector<Profile> clone_profile_list(const std::vector<Profile>& list) { return list; }

void remove_profile_by_id(std::vector<Profile>& list, std::string_view id) {
  // erase_if drops every match at once, so duplicate ids from a hand-edited file all go together;
  // an id that matches nothing leaves the list unchanged.
  std::erase_if(list, [id](const Profile& profile) { return profile.id == id; });
}

std::optional<std::size_t> find_profile_index(const std::vector<Profile>& list,
                                              std::string_view id) {
  auto found = std::find_if(list.begin(), list.end(),
                            [id](const Profile& profile) { return profile.id == id; });
  if (found == list.end()) return std::nullopt;
  // For the ids a, b, b, a search for b stops at the first b and gives 1.
  return static_cast<std::size_t>(found - list.begin());
}

std::vector<std::string> guest_profile_ids(const std::vector<Profile>& list) {
  std::vector<std::string> ids;
  for (const Profile& profile : list) {
    if (profile.is_guest) ids.push_back(profile.id);
  }
  return ids;
}

}  // namespace velmora::profiles
