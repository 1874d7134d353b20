#include "app/channel/dispatch.hpp"

#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/channel/command_arguments.hpp"
#include "profiles/commands.hpp"
#include "profiles/profile_json.hpp"
#include "profiles/store.hpp"

namespace velmora::app {
namespace {

using Json = nlohmann::ordered_json;
using profiles::Profile;
using profiles::ProfileManager;

// The success value that the page receives for each kind of command result.
Result<Json> answer_value(Result<Profile> result) {
  if (!result) return Error{result.error()};
  return profiles::profile_to_json(result.value());
}

Result<Json> answer_value(Result<std::vector<Profile>> result) {
  if (!result) return Error{result.error()};
  return profiles::profile_list_to_json(std::move(result).value());
}

Result<Json> answer_value(Result<std::string> result) {
  if (!result) return Error{result.error()};
  return Json(std::move(result).value());
}

Result<Json> answer_value(Result<void> result) {
  if (!result) return Error{result.error()};
  return Json(nullptr);
}

// One handler per command: it reads the command's arguments in order, the
// first that fails ending the call before the command runs, then runs the
// command on the store.

Result<Json> get_profiles(ProfileManager& store, const CommandCall&) {
  return answer_value(profiles::get_profiles(store));
}

Result<Json> get_profile_data_path(ProfileManager& store, const CommandCall& call) {
  Result<std::string> id = read_text_argument(call, "id");
  if (!id) return Error{id.error()};
  return answer_value(profiles::get_profile_data_path(store, std::move(id).value()));
}

Result<Json> create_profile(ProfileManager& store, const CommandCall& call) {
  Result<std::string> name = read_text_argument(call, "name");
  if (!name) return Error{name.error()};
  Result<std::optional<std::string>> email = read_optional_text_argument(call, "email");
  if (!email) return Error{email.error()};
  return answer_value(
      profiles::create_profile(store, std::move(name).value(), std::move(email).value()));
}

Result<Json> open_guest_profile(ProfileManager& store, const CommandCall&) {
  return answer_value(profiles::open_guest_profile(store));
}

Result<Json> switch_profile(ProfileManager& store, const CommandCall& call) {
  Result<std::string> id = read_text_argument(call, "id");
  if (!id) return Error{id.error()};
  return answer_value(profiles::switch_profile(store, std::move(id).value()));
}

Result<Json> delete_profile(ProfileManager& store, const CommandCall& call) {
  Result<std::string> id = read_text_argument(call, "id");
  if (!id) return Error{id.error()};
  return answer_value(profiles::delete_profile(store, std::move(id).value()));
}

Result<Json> rename_profile(ProfileManager& store, const CommandCall& call) {
  Result<std::string> id = read_text_argument(call, "id");
  if (!id) return Error{id.error()};
  Result<std::string> name = read_text_argument(call, "name");
  if (!name) return Error{name.error()};
  return answer_value(
      profiles::rename_profile(store, std::move(id).value(), std::move(name).value()));
}

Result<Json> get_active_profile(ProfileManager& store, const CommandCall&) {
  return answer_value(profiles::get_active_profile(store));
}

struct Command {
  std::string_view name;
  Result<Json> (*run)(ProfileManager& store, const CommandCall& call);
};

// The commands that the page may call, by the exact name it calls them by.
// One row each, so that a command is added by a row and its handler.
// clang-format off
constexpr Command commands[] = {
    {"get_profiles", get_profiles},
    {"get_profile_data_path", get_profile_data_path},
    {"create_profile", create_profile},
    {"open_guest_profile", open_guest_profile},
    {"switch_profile", switch_profile},
    {"delete_profile", delete_profile},
    {"rename_profile", rename_profile},
    {"get_active_profile", get_active_profile},
};
// clang-format on

const Command* find_command(std::string_view name) {
  for (const Command& command : commands) {
    if (command.name == name) return &command;
  }
  return nullptr;
}

ProfileManager& shared_store(const SharedState& state, const std::string& command) {
  ProfileManager* store = state.try_get<ProfileManager>();
  if (store == nullptr) {
    // The start-up hook registers the store before the event loop delivers
    // any message, so reaching this is a bug in the start-up order.
    std::cerr << "fatal: command " << command
              << " needs the profile store, but that shared state has not been registered"
              << std::endl;
    std::abort();
  }
  return *store;
}

}  // namespace

void dispatch_command(const SharedState& state, CommandCall call) {
  const Command* command = find_command(call.name);
  if (command == nullptr) {
    call.answer(CommandOutcome{false, Json("command " + call.name + " not found")});
    return;
  }
  Result<Json> value = command->run(shared_store(state, call.name), call);
  if (value) {
    call.answer(CommandOutcome{true, std::move(value).value()});
  } else {
    call.answer(CommandOutcome{false, Json(value.error())});
  }
}

}  // namespace velmora::app
