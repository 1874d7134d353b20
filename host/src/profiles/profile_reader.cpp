/*
 * Reads the text of profiles.json through a json::Reader. parse_profile_list walks the outer
 * array, and read_record peeks at each element to choose between the object form and the array
 * form. Both forms fill a Profile through read_field, taking each field's name, position and
 * text-or-flag type from profile_fields. A fault in any record ends the parse in a
 * json::ParseError. That error is caught only at the top, so a caller gets either the whole list
 * or one message.
 */
#include "profiles/profile_reader.hpp"

#include <string>

#include "json/reader.hpp"

namespace velmora::profiles {
namespace {

constexpr std::size_t field_count = profile_fields.size();

void read_field(json::Reader& reader, const ProfileField& field, Profile& profile) {
  if (field.text) {
    profile.*field.text = reader.read_string();
  } else {
    profile.*field.flag = reader.read_bool();
  }
}

// The position of the field named `key` in the list, or field_count.
std::size_t field_index(std::string_view key) {
  for (std::size_t i = 0; i < field_count; ++i) {
    if (profile_fields[i].name == key) return i;
  }
  return field_count;
}

Profile read_object_form(json::Reader& reader) {
  Profile profile;
  // One mark for each entry of profile_fields, so that after the loop every member the record did
  // not give can be named.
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
    // The check comes before the value is read, so a second `name` member fails even though the
    // first one was valid.
    if (given[index]) reader.fail("duplicate field `" + key + "`");
    given[index] = true;
    read_field(reader, profile_fields[index], profile);
  }
  for (std::size_t i = 0; i < field_count; ++i) {
    if (!given[i]) reader.fail("missing field `" + std::string(profile_fields[i].name) + "`");
  }
  return profile;
}

std::string expected_length() {
  return "expected an array of " + std::to_string(field_count) + " values";
}

Profile read_array_form(json::Reader& reader) {
  Profile profile;
  reader.begin_array();
  std::size_t count = 0;
  for (bool first = true; reader.next_element(first); first = false) {
    // A tenth element fails at that element itself, before its value is read.
    if (count == field_count) reader.fail_at_next("invalid length, " + expected_length());
    read_field(reader, profile_fields[count], profile);
    ++count;
  }
  // Too few elements: with seven, the message reads "invalid length 7, expected an array of 9
  // values".
  if (count != field_count) {
    reader.fail("invalid length " + std::to_string(count) + ", " + expected_length());
  }
  return profile;
}

Profile read_record(json::Reader& reader) {
  const char next = reader.peek();
  if (next == '{') return read_object_form(reader);
  if (next == '[') return read_array_form(reader);
  reader.fail_value_type("struct Profile");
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
