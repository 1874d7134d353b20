#include "json/object_builder.hpp"

#include <utility>

namespace velmora::json {

namespace {
// Below this many members a linear scan beats hashing.
constexpr std::size_t small_object = 16;
}  // namespace

void ObjectBuilder::add(std::string key, nlohmann::ordered_json value) {
  auto& members = object_.get_ref<nlohmann::ordered_json::object_t&>();
  bool known = false;
  if (members.size() < small_object) {
    for (const auto& member : members) known = known || member.first == key;
  } else {
    if (keys_.empty()) {
      for (const auto& member : members) keys_.insert(member.first);
    }
    known = keys_.count(key) != 0;
  }
  if (known) {
    members[key] = std::move(value);
    return;
  }
  if (!keys_.empty()) keys_.insert(key);
  // Appending to the member vector skips the library's own linear lookup.
  members.Container::emplace_back(std::move(key), std::move(value));
}

}  // namespace velmora::json
