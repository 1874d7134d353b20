#pragma once

#include <string>

namespace velmora::profiles {

// One browser profile. The declaration order is the member order of every
// JSON form and the value order of the nine-element array form.
struct Profile {
  std::string id;
  std::string name;
  std::string email;
  std::string avatar;
  std::string created_at;
  bool is_active = false;
  bool is_guest = false;
  std::string data_path;
  bool sync_enabled = false;

  bool operator==(const Profile&) const = default;
};

}  // namespace velmora::profiles
