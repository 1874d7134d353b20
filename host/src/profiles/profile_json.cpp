#include "profiles/profile_json.hpp"

#include <utility>

namespace velmora::profiles {

nlohmann::ordered_json profile_to_json(const Profile& profile) {
  nlohmann::ordered_json object = nlohmann::ordered_json::object();
  object["id"] = profile.id;
  object["name"] = profile.name;
  object["email"] = profile.email;
  object["avatar"] = profile.avatar;
  object["created_at"] = profile.created_at;
  object["is_active"] = profile.is_active;
  object["is_guest"] = profile.is_guest;
  object["data_path"] = profile.data_path;
  object["sync_enabled"] = profile.sync_enabled;
  return object;
}

nlohmann::ordered_json profile_list_to_json(std::vector<Profile> list) {
  nlohmann::ordered_json array = nlohmann::ordered_json::array();
  array.get_ref<nlohmann::ordered_json::array_t&>().reserve(list.size());
  for (Profile& profile : list) {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    // The list is ours to take apart, so its texts move instead of copying.
    object["id"] = std::move(profile.id);
    object["name"] = std::move(profile.name);
    object["email"] = std::move(profile.email);
    object["avatar"] = std::move(profile.avatar);
    object["created_at"] = std::move(profile.created_at);
    object["is_active"] = profile.is_active;
    object["is_guest"] = profile.is_guest;
    object["data_path"] = std::move(profile.data_path);
    object["sync_enabled"] = profile.sync_enabled;
    array.push_back(std::move(object));
  }
  return array;
}

void write_profile_pretty(const Profile& profile, json::PrettyWriter& writer) {
  writer.begin_object();
  writer.key("id");
  writer.string(profile.id);
  writer.key("name");
  writer.string(profile.name);
  writer.key("email");
  writer.string(profile.email);
  writer.key("avatar");
  writer.string(profile.avatar);
  writer.key("created_at");
  writer.string(profile.created_at);
  writer.key("is_active");
  writer.boolean(profile.is_active);
  writer.key("is_guest");
  writer.boolean(profile.is_guest);
  writer.key("data_path");
  writer.string(profile.data_path);
  writer.key("sync_enabled");
  writer.boolean(profile.sync_enabled);
  writer.end_object();
}

std::string profile_list_file_text(const std::vector<Profile>& list) {
  // The fixed part of a record (keys, indentation, flags) takes under 200
  // bytes; reserving it with the texts saves the string's regrowth.
  std::size_t estimate = 2;
  for (const Profile& p : list) {
    estimate += 200 + p.id.size() + p.name.size() + p.email.size() + p.avatar.size() +
                p.created_at.size() + p.data_path.size();
  }
  json::PrettyWriter writer;
  writer.reserve(estimate);
  writer.begin_array();
  for (const Profile& profile : list) write_profile_pretty(profile, writer);
  writer.end_array();
  return writer.take();
}

}  // namespace velmora::profiles
