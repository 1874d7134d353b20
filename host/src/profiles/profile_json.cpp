#include "profiles/profile_json.hpp"

#include <utility>

namespace velmora::profiles {

namespace {

// The object form, taking the record's texts over.
nlohmann::ordered_json profile_object(Profile&& profile) {
  nlohmann::ordered_json object = nlohmann::ordered_json::object();
  auto& members = object.get_ref<nlohmann::ordered_json::object_t&>();
  members.reserve(9);
  // Appending to the member vector skips the key lookup of operator[]: the
  // nine keys are distinct by construction.
  auto add = [&members](const char* key, nlohmann::ordered_json value) {
    members.Container::emplace_back(key, std::move(value));
  };
  add("id", std::move(profile.id));
  add("name", std::move(profile.name));
  add("email", std::move(profile.email));
  add("avatar", std::move(profile.avatar));
  add("created_at", std::move(profile.created_at));
  add("is_active", profile.is_active);
  add("is_guest", profile.is_guest);
  add("data_path", std::move(profile.data_path));
  add("sync_enabled", profile.sync_enabled);
  return object;
}

}  // namespace

nlohmann::ordered_json profile_to_json(const Profile& profile) {
  return profile_object(Profile(profile));
}

nlohmann::ordered_json profile_list_to_json(std::vector<Profile> list) {
  nlohmann::ordered_json array = nlohmann::ordered_json::array();
  auto& elements = array.get_ref<nlohmann::ordered_json::array_t&>();
  elements.reserve(list.size());
  // The list is ours to take apart, so its texts move instead of copying.
  for (Profile& profile : list) elements.push_back(profile_object(std::move(profile)));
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
