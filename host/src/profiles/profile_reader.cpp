#include "profiles/profile_reader.hpp"

#include <string>

#include "json/reader.hpp"
#include "profiles/profile_json.hpp"

namespace velmora::profiles {
namespace {

constexpr std::size_t field_count = profile_field_names.size();

// Reads the value of field `index` (declaration order) into the record.
void read_field(json::Reader& reader, std::size_t index, Profile& profile) {
  switch (index) {
    case 0:
      profile.id = reader.read_string();
      return;
    case 1:
      profile.name = reader.read_string();
      return;
    case 2:
      profile.email = reader.read_string();
      return;
    case 3:
      profile.avatar = reader.read_string();
      return;
    case 4:
      profile.created_at = reader.read_string();
      return;
    case 5:
      profile.is_active = reader.read_bool();
      return;
    case 6:
      profile.is_guest = reader.read_bool();
      return;
    case 7:
      profile.data_path = reader.read_string();
      return;
    default:
      profile.sync_enabled = reader.read_bool();
      return;
  }
}

std::size_t field_index(std::string_view key) {
  for (std::size_t i = 0; i < field_count; ++i) {
    if (profile_field_names[i] == key) return i;
  }
  return field_count;
}

Profile read_object_form(json::Reader& reader) {
  Profile profile;
  bool given[field_count] = {};
  reader.begin_object();
  for (bool first = true; reader.next_member(first); first = false) {
    const std::string key = reader.read_key();
    const std::size_t index = field_index(key);
    if (index == field_count) {
      // Members this version does not know are checked for syntax and dropped.
      reader.skip_value();
      continue;
    }
    if (given[index]) reader.fail("duplicate field `" + key + "`");
    given[index] = true;
    read_field(reader, index, profile);
  }
  for (std::size_t i = 0; i < field_count; ++i) {
    if (!given[i]) reader.fail("missing field `" + std::string(profile_field_names[i]) + "`");
  }
  return profile;
}

Profile read_array_form(json::Reader& reader) {
  Profile profile;
  reader.begin_array();
  std::size_t count = 0;
  for (bool first = true; reader.next_element(first); first = false) {
    if (count == field_count) {
      reader.fail_at_next("invalid length, expected an array of 9 values");
    }
    read_field(reader, count, profile);
    ++count;
  }
  if (count != field_count) {
    reader.fail("invalid length " + std::to_string(count) + ", expected an array of 9 values");
  }
  return profile;
}

Profile read_record(json::Reader& reader) {
  const char next = reader.peek();
  if (next == '{') return read_object_form(reader);
  if (next == '[') return read_array_form(reader);
  const std::string found = reader.describe_next();
  if (found.empty()) reader.fail_at_next("expected value");
  reader.fail_at_next("invalid type: " + found + ", expected struct Profile");
}

}  // namespace

Result<std::vector<Profile>> parse_profile_list(std::string_view text) {
  try {
    json::Reader reader(text);
    std::vector<Profile> list;
    reader.begin_array();
    for (bool first = true; reader.next_element(first); first = false) {
      list.push_back(read_record(reader));
    }
    reader.expect_end();
    return list;
  } catch (const json::ParseError& error) {
    return Error{error.what()};
  }
}

}  // namespace velmora::profiles
