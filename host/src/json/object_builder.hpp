#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <unordered_set>

namespace velmora::json {

// Builds a JSON object member by member in the order given. A key given
// again replaces the earlier value in its place. Keys are looked up through
// a hash set once the object grows, so that an object of many members,
// which outside input may send, costs linear time instead of quadratic.
class ObjectBuilder {
 public:
  void add(std::string key, nlohmann::ordered_json value);
  nlohmann::ordered_json take() { return std::move(object_); }

 private:
  nlohmann::ordered_json object_ = nlohmann::ordered_json::object();
  std::unordered_set<std::string> keys_;  // filled once the object grows
};

}  // namespace velmora::json
