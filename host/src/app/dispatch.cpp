/*
 * Routes each command call by name to a profile-store operation and answers it exactly once.
 * dispatch_command finds the name in command_table, and only then fetches the store from the
 * shared state. run reads the call's arguments and calls the matching operation in profiles. The
 * helpers then turn its Result into an outcome: a success flag with a JSON value, or false with
 * the error text as a JSON string.
 */
#include "app/dispatch.hpp"

#include <cstdlib>
#include <iostream>
#include <string_view>
#include <utility>

#include "app/command_arguments.hpp"
#include "profiles/commands.hpp"
#include "profiles/profile_json.hpp"
#include "profiles/store.hpp"

namespace velmora::app {
namespace {

using Json = nlohmann::ordered_json;
using profiles::Profile;
using profiles::ProfileManager;

void answer_success(CommandCall& call, Json value) {
  call.answer(CommandOutcome{true, std::move(value)});
}

// A failure's payload is the error text as a JSON string, never an object.
void answer_failure(CommandCall& call, const std::string& text) {
  call.answer(CommandOutcome{false, Json(text)});
}

// Answers with the operation's result turned into JSON by `to_json`, or
// with its error text.
template <class T, class ToJson>
void answer(CommandCall& call, Result<T> result, ToJson to_json) {
  // Only the success value passes through `to_json`, so each operation can choose its own JSON
  // shape.
  if (result) {
    answer_success(call, to_json(result.value()));
  } else {
    answer_failure(call, result.error());
  }
}

void answer_profile(CommandCall& call, Result<Profile> result) {
  answer(call, std::move(result),
         [](const Profile& profile) { return profiles::profile_to_json(profile); });
}

// The command name is taken only for the fatal message.
ProfileManager& shared_store(const SharedState& state, const std::string& command) {
  ProfileManager* store = state.try_get<ProfileManager>();
  if (store == nullptr) {
    // The start-up hook registers the store before the event loop delivers
    // any message, so reaching this is a bug in the start-up order.
    std::cerr << "fatal: command " << command
              << " needs the profile store, but that shared state has not been registered"
              << std::endl;
    // Aborting rather than answering means a call can never run against a missing store.
    std::abort();
  }
  return *store;
}

enum class Command {
  get_profiles,
  get_profile_data_path,
  create_profile,
  open_guest_profile,
  switch_profile,
  delete_profile,
  rename_profile,
  get_active_profile,
};

struct NamedCommand {
  std::string_view name;
  Command command;
};

// The lookup is a linear scan by exact, case-sensitive name, so the entries' order does not
// matter, but each name must appear only once.
constexpr NamedCommand command_table[] = {
    {"get_profiles", Command::get_profiles},
    {"get_profile_data_path", Command::get_profile_data_path},
    {"create_profile", Command::create_profile},
    {"open_guest_profile", Command::open_guest_profile},
    {"switch_profile", Command::switch_profile},
    {"delete_profile", Command::delete_profile},
    {"rename_profile", Command::rename_profile},
    {"get_active_profile", Command::get_active_profile},
};

// Arguments are read before the store is touched, and the first missing or malformed one ends the
// call with its error. For rename_profile, a bad "id" is reported even when "name" is also bad.
void run(Command command, ProfileManager& store, CommandCall& call) {
  switch (command) {
    case Command::get_profiles: {
      auto list = profiles::get_profiles(store);
      // A failed list answers with its error text, and the list itself is never sent.
      if (!list) return answer_failure(call, list.error());
      answer_success(call, profiles::profile_list_to_json(std::move(list.value())));
      return;
    }
    case Command::get_profile_data_path: {
      auto id = read_text_argument(call, "id");
      if (!id) return answer_failure(call, id.error());
      answer(call, profiles::get_profile_data_path(store, std::move(id.value())),
             [](const std::string& path) { return Json(path); });
      return;
    }
    case Command::create_profile: {
      auto name = read_text_argument(call, "name");
      if (!name) return answer_failure(call, name.error());
      // An absent "email" is not an error, whereas a malformed one is.
      auto email = read_optional_text_argument(call, "email");
      if (!email) return answer_failure(call, email.error());
      answer_profile(
          call, profiles::create_profile(store, std::move(name.value()), std::move(email.value())));
      return;
    }
    case Command::open_guest_profile:
      answer_profile(call, profiles::open_guest_profile(store));
      return;
    case Command::switch_profile: {
      auto id = read_text_argument(call, "id");
      if (!id) return answer_failure(call, id.error());
      answer_profile(call, profiles::switch_profile(store, std::move(id.value())));
      return;
    }
    case Command::delete_profile: {
      auto id = read_text_argument(call, "id");
      if (!id) return answer_failure(call, id.error());
      // Deleting has no value to return, so success answers with JSON null.
      Result<void> deleted = profiles::delete_profile(store, std::move(id.value()));
      if (deleted) {
        answer_success(call, nullptr);
      } else {
        answer_failure(call, deleted.error());
      }
      return;
    }
    case Command::rename_profile: {
      auto id = read_text_argument(call, "id");
      if (!id) return answer_failure(call, id.error());
      auto name = read_text_argument(call, "name");
      if (!name) return answer_failure(call, name.error());
      answer_profile(
          call, profiles::rename_profile(store, std::move(id.value()), std::move(name.value())));
      return;
    }
    case Command::get_active_profile:
      answer_profile(call, profiles::get_active_profile(store));
      return;
  }
}

}  // namespace

void dispatch_command(const SharedState& state, CommandCall call) {
  for (const NamedCommand& entry : command_table) {
    if (entry.name == call.name) {
      // The store is looked up only after the name has matched, so an unknown command never
      // aborts, even when no store is registered.
      run(entry.command, shared_store(state, call.name), call);
      return;
    }
  }
  // For example, a call named "foo" is answered with false and "command foo not found".
  answer_failure(call, "command " + call.name + " not found");
}

}  // namespace velmora::app
