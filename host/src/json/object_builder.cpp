#include "json/object_builder.hpp"

#include <iterator>

namespace velmora::json {

namespace {
// Below this many members a linear scan beats hashing.
constexpr std::size_t small_object = 16;
}  // namespace

ObjectBuilder::Member* ObjectBuilder::find(const std::string& key) {
  if (members_.size() < small_object) {
    for (Member& member : members_) {
      if (member.first == key) return &member;
    }
    return nullptr;
  }
  if (positions_.empty()) {
    for (std::size_t i = 0; i < members_.size(); ++i) positions_.emplace(members_[i].first, i);
  }
  const auto found = positions_.find(key);
  return found == positions_.end() ? nullptr : &members_[found->second];
}

void ObjectBuilder::add(std::string key, nlohmann::ordered_json value) {
  if (Member* known = find(key)) {
    known->second = std::move(value);
    return;
  }
  if (!positions_.empty()) positions_.emplace(key, members_.size());
  members_.emplace_back(std::move(key), std::move(value));
}

nlohmann::ordered_json ObjectBuilder::take() {
  // The keys are distinct by now, so the object is made from the members in
  // one go, without the per-key lookup of inserting them one by one.
  nlohmann::ordered_json::object_t object(std::make_move_iterator(members_.begin()),
                                          std::make_move_iterator(members_.end()));
  members_.clear();
  positions_.clear();
  return nlohmann::ordered_json(std::move(object));
}

}  // namespace velmora::json
