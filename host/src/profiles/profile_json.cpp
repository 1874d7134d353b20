#include "profiles/profile_json.hpp"

#include <iterator>
#include <utility>

namespace velmora::profiles {

namespace {

// The object form, taking the record's texts over.
nlohmann::ordered_json profile_object(Profile&& profile) {
  using Member = std::pair<std::string, nlohmann::ordered_json>;
  Member members[] = {
      {"id", std::move(profile.id)},
      {"name", std::move(profile.name)},
      {"email", std::move(profile.email)},
      {"avatar", std::move(profile.avatar)},
      {"created_at", std::move(profile.created_at)},
      {"is_active", profile.is_active},
      {"is_guest", profile.is_guest},
      {"data_path", std::move(profile.data_path)},
      {"sync_enabled", profile.sync_enabled},
  };
  // The keys are distinct, so the object is made in one go, without the
  // per-key lookup of inserting them one by one.
  return nlohmann::ordered_json(nlohmann::ordered_json::object_t(
      std::make_move_iterator(std::begin(members)), std::make_move_iterator(std::end(members))));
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
