#include "profiles/profile_json.hpp"

#include <string>
#include <utility>

namespace velmora::profiles {

namespace {

using Json = nlohmann::ordered_json;

// The object form, taking the record's texts over.
Json profile_object(Profile&& profile) {
  Json::object_t members;
  members.reserve(profile_fields.size());
  for_each_profile_field([&](const ProfileField& field) {
    members.emplace(field.name,
                    field.text ? Json(std::move(profile.*field.text)) : Json(profile.*field.flag));
  });
  return Json(std::move(members));
}

}  // namespace

Json profile_to_json(const Profile& profile) { return profile_object(Profile(profile)); }

Json profile_list_to_json(std::vector<Profile> list) {
  Json array = Json::array();
  auto& elements = array.get_ref<Json::array_t&>();
  elements.reserve(list.size());
  // The list is ours to take apart, so its texts move instead of copying.
  for (Profile& profile : list) elements.push_back(profile_object(std::move(profile)));
  return array;
}

void write_profile_pretty(const Profile& profile, json::PrettyWriter& writer) {
  writer.begin_object();
  for_each_profile_field([&](const ProfileField& field) {
    writer.key(field.name);
    if (field.text) {
      writer.string(profile.*field.text);
    } else {
      writer.boolean(profile.*field.flag);
    }
  });
  writer.end_object();
}

std::string profile_list_file_text(const std::vector<Profile>& list) {
  // The fixed part of a record (keys, indentation, flags) takes under 200
  // bytes; reserving it with the texts saves the string's regrowth.
  std::size_t estimate = 2;
  for (const Profile& profile : list) {
    estimate += 200;
    for_each_profile_field([&](const ProfileField& field) {
      if (field.text) estimate += (profile.*field.text).size();
    });
  }
  json::PrettyWriter writer;
  writer.reserve(estimate);
  writer.begin_array();
  for (const Profile& profile : list) write_profile_pretty(profile, writer);
  writer.end_array();
  return writer.take();
}

}  // namespace velmora::profiles
