#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace velmora::profiles {

// One browser profile. Its JSON forms name, order and type the fields as
// profile_fields below lists them, in this declaration order.
struct Profile {
  std::string id;
  std::string name;
  std::string email;
  std::string avatar;
  std::string created_at;
  bool is_active = false;
  bool is_guest = false;
  std::string data_path;
  bool sync_enabled = false;

  bool operator==(const Profile&) const = default;
};

// One field of the record under its JSON name: a text or a flag, so exactly
// one of the two member pointers is set.
struct ProfileField {
  std::string_view name;
  std::string Profile::*text = nullptr;
  bool Profile::*flag = nullptr;
};

// Every field in declaration order. The writers and the reader of every JSON
// form take the names, the order and the types from this one list.
inline constexpr std::array<ProfileField, 9> profile_fields = {{
    {.name = "id", .text = &Profile::id},
    {.name = "name", .text = &Profile::name},
    {.name = "email", .text = &Profile::email},
    {.name = "avatar", .text = &Profile::avatar},
    {.name = "created_at", .text = &Profile::created_at},
    {.name = "is_active", .flag = &Profile::is_active},
    {.name = "is_guest", .flag = &Profile::is_guest},
    {.name = "data_path", .text = &Profile::data_path},
    {.name = "sync_enabled", .flag = &Profile::sync_enabled},
}};

namespace detail {
template <class Visit, std::size_t... I>
constexpr void visit_profile_fields(Visit& visit, std::index_sequence<I...>) {
  (visit(profile_fields[I]), ...);
}
}  // namespace detail

// Calls `visit` with each entry of profile_fields in order. The calls are
// laid out at compile time, so that a writer going through the list costs
// no more than one that names each field itself.
template <class Visit>
constexpr void for_each_profile_field(Visit&& visit) {
  detail::visit_profile_fields(visit, std::make_index_sequence<profile_fields.size()>{});
}

}  // namespace velmora::profiles
