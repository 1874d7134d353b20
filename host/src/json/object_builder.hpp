#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace velmora::json {

// Builds a JSON object member by member in the order given. A key given
// again replaces the earlier value in its place. Keys are looked up through
// a hash map once the object grows, so that an object of many members,
// which outside input may send, costs linear time instead of quadratic.
class ObjectBuilder {
 public:
  void add(std::string key, nlohmann::ordered_json value);
  // The object, its members in order; the builder is empty afterwards.
  nlohmann::ordered_json take();

 private:
  using Member = std::pair<std::string, nlohmann::ordered_json>;

  Member* find(const std::string& key);

  std::vector<Member> members_;
  std::unordered_map<std::string, std::size_t> positions_;  // filled once the object grows
};

}  // namespace velmora::json
