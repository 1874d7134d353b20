/*
 * Tests dispatch_command by itself. Each CommandCall is built by hand with a JSON argument object
 * and an answer callback that collects outcomes, and the shared state holds a ProfileManager over
 * a fresh temporary directory. The tests pin exact refusal texts for unknown names and bad
 * arguments, run each command and check its JSON result, and check that a store failure is
 * answered with its text. They also show that unknown names need no store, while a known name
 * without one aborts. A last test covers the optional and required text argument readers.
 */
#include "app/channel/dispatch.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/channel/command_arguments.hpp"
#include "profile_test_support.hpp"
#include "profiles/store.hpp"

namespace velmora::app {
namespace {

using Json = nlohmann::ordered_json;
using profiles::ProfileManager;

// A shared state holding a real store over a fresh directory.
class DispatchTest : public ::testing::Test {
 protected:
  DispatchTest() {
    // The store lives under "app", which data_dir_count relies on when it lists app/profiles.
    auto manager = std::make_unique<ProfileManager>(dir.root() / "app");
    store = manager.get();
    state.manage(std::move(manager));
  }

  // Dispatches `cmd` with arguments given as JSON text and returns every
  // outcome the call was given.
  std::vector<CommandOutcome> dispatch(const std::string& cmd, std::string_view arguments = "{}") {
    std::vector<CommandOutcome> outcomes;
    CommandCall call;
    call.name = cmd;
    call.arguments = Json::parse(arguments);
    // The lambda holds a reference to the local vector, so this helper sees only answers given
    // before dispatch_command returns.
    call.answer = [&outcomes](CommandOutcome outcome) { outcomes.push_back(std::move(outcome)); };
    dispatch_command(state, std::move(call));
    return outcomes;
  }

  Json succeed(const std::string& cmd, std::string_view arguments = "{}") {
    auto outcomes = dispatch(cmd, arguments);
    EXPECT_EQ(outcomes.size(), 1u);
    // On a wrong count it returns null, so the caller's later checks fail instead of indexing past
    // the end.
    if (outcomes.size() != 1) return nullptr;
    EXPECT_TRUE(outcomes[0].success) << cmd << " " << arguments << ": " << outcomes[0].value;
    return outcomes[0].value;
  }

  // get_profiles answers an array, so its size is the number of profiles.
  std::size_t profile_count() { return succeed("get_profiles").size(); }
  std::size_t data_dir_count() {
    std::size_t count = 0;
    for ([[maybe_unused]] auto& entry :
         std::filesystem::directory_iterator(dir.root() / "app" / "profiles")) {
      ++count;
    }
    return count;
  }

  profiles::testing::TempDir dir;
  SharedState state;
  ProfileManager* store = nullptr;
};

TEST_F(DispatchTest, RefusesBadNamesAndArgumentsWithExactTexts) {
  struct Case {
    std::string cmd;
    std::string arguments;
    std::string text;
  };
  // Names are matched exactly. Case, a leading space and a trailing NUL (13 bytes) each make a
  // name unknown, and the NUL is kept in the answer. A missing key and a key in another case give
  // the same "missing required key" text. Floats are printed in short form, so 2.0 shows as `2`
  // and 1e300 as `1e+300`.
  const Case cases[] = {
      {"Get_Profiles", "{}", "command Get_Profiles not found"},
      {"", "{}", "command  not found"},
      {" get_profiles", "{}", "command  get_profiles not found"},
      {std::string("get_profiles\0", 13), "{}",
       std::string("command get_profiles\0 not found", 31)},
      {"switch_profile", "{}",
       "invalid args `id` for command `switch_profile`: command switch_profile missing required "
       "key id"},
      {"switch_profile", R"({"ID":"default"})",
       "invalid args `id` for command `switch_profile`: command switch_profile missing required "
       "key id"},
      {"switch_profile", R"({"id":7})",
       "invalid args `id` for command `switch_profile`: invalid type: integer `7`, expected a "
       "string"},
      {"switch_profile", R"({"id":null})",
       "invalid args `id` for command `switch_profile`: invalid type: null, expected a string"},
      {"get_profile_data_path", R"({"id":-9223372036854775808})",
       "invalid args `id` for command `get_profile_data_path`: invalid type: integer "
       "`-9223372036854775808`, expected a string"},
      {"get_profile_data_path", R"({"id":18446744073709551615})",
       "invalid args `id` for command `get_profile_data_path`: invalid type: integer "
       "`18446744073709551615`, expected a string"},
      {"delete_profile", R"({"id":0.1})",
       "invalid args `id` for command `delete_profile`: invalid type: floating point `0.1`, "
       "expected a string"},
      {"delete_profile", R"({"id":1e300})",
       "invalid args `id` for command `delete_profile`: invalid type: floating point `1e+300`, "
       "expected a string"},
      {"delete_profile", R"({"id":2.0})",
       "invalid args `id` for command `delete_profile`: invalid type: floating point `2`, "
       "expected a string"},
      {"delete_profile", R"({"id":[]})",
       "invalid args `id` for command `delete_profile`: invalid type: sequence, expected a string"},
      {"delete_profile", R"({"id":{"a":1}})",
       "invalid args `id` for command `delete_profile`: invalid type: map, expected a string"},
      {"rename_profile", "{}",
       "invalid args `id` for command `rename_profile`: command rename_profile missing required "
       "key id"},
      {"rename_profile", R"({"id":"default","name":true})",
       "invalid args `name` for command `rename_profile`: invalid type: boolean `true`, expected "
       "a string"},
      {"create_profile", R"({"email":"a@b"})",
       "invalid args `name` for command `create_profile`: command create_profile missing "
       "required key name"},
      {"create_profile", R"({"name":"x","email":5})",
       "invalid args `email` for command `create_profile`: invalid type: integer `5`, expected a "
       "string"},
      {"create_profile", R"({"name":"x","email":false})",
       "invalid args `email` for command `create_profile`: invalid type: boolean `false`, "
       "expected a string"},
      {"switch_profile", R"({"id":"nope"})", "Profile not found"},
      {"rename_profile", R"({"id":"nope","name":"n"})", "Profile not found"},
      {"delete_profile", R"({"id":"default"})", "Cannot delete the last profile"},
  };
  // A snapshot taken before the refusals, to show afterwards that none of them changed the list.
  const Json before = succeed("get_profiles");
  for (const Case& c : cases) {
    auto outcomes = dispatch(c.cmd, c.arguments);
    ASSERT_EQ(outcomes.size(), 1u) << c.cmd << " " << c.arguments;
    EXPECT_FALSE(outcomes[0].success) << c.cmd << " " << c.arguments;
    EXPECT_EQ(outcomes[0].value, Json(c.text)) << c.cmd << " " << c.arguments;
  }
  // None of the refused calls changed the store.
  EXPECT_EQ(succeed("get_profiles"), before);
  EXPECT_EQ(data_dir_count(), 1u);
}

TEST_F(DispatchTest, RunsEachCommandAndAnswersItsJsonValue) {
  // Arguments get_profiles does not read are ignored, not refused.
  Json list = succeed("get_profiles", R"({"id":"ignored","x":[1]})");
  ASSERT_TRUE(list.is_array());
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["id"], "default");

  Json active = succeed("get_active_profile");
  EXPECT_EQ(active, list[0]);

  Json path = succeed("get_profile_data_path", R"({"id":"default"})");
  ASSERT_TRUE(path.is_string());
  EXPECT_EQ(std::filesystem::path(path.get<std::string>()),
            dir.root() / "app" / "profiles" / "default");

  // An absent, null or empty e-mail all store the empty text.
  for (std::string arguments :
       {R"({"name":"a"})", R"({"name":"b","email":null})", R"({"name":"c","email":""})"}) {
    Json created = succeed("create_profile", arguments);
    EXPECT_EQ(created["email"], "") << arguments;
  }
  // An empty name is accepted.
  Json unnamed = succeed("create_profile", R"({"name":"","email":"x@y.z"})");
  EXPECT_EQ(unnamed["name"], "");
  EXPECT_EQ(unnamed["email"], "x@y.z");
  // The default profile plus the four created here make five.
  EXPECT_EQ(profile_count(), 5u);

  Json switched =
      succeed("switch_profile", R"({"id":")" + unnamed["id"].get<std::string>() + "\"}");
  EXPECT_EQ(switched["id"], unnamed["id"]);
  EXPECT_EQ(succeed("get_active_profile")["id"], unnamed["id"]);

  // The order of members in the arguments does not matter.
  Json renamed = succeed("rename_profile", R"({"name":"Work","id":"default"})");
  EXPECT_EQ(renamed["name"], "Work");

  Json guest = succeed("open_guest_profile");
  EXPECT_EQ(guest["is_guest"], true);

  // A delete answers null rather than a value.
  EXPECT_EQ(succeed("delete_profile", R"({"id":"default"})"), Json(nullptr));
  EXPECT_EQ(profile_count(), 5u);
}

TEST_F(DispatchTest, StoreFailuresAnswerTheirText) {
  // Poisoning the store's profile lock makes each of these commands fail with poisoned_lock_text.
  profiles::testing::poison(store->profiles());
  for (std::string cmd : {"get_profiles", "get_active_profile", "open_guest_profile"}) {
    auto outcomes = dispatch(cmd);
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_FALSE(outcomes[0].success) << cmd;
    EXPECT_EQ(outcomes[0].value, profiles::poisoned_lock_text) << cmd;
  }
}

TEST(Dispatch, UnknownNamesNeedNoStore) {
  // A SharedState with no manager given to it.
  SharedState empty;
  std::vector<CommandOutcome> outcomes;
  dispatch_command(empty, CommandCall{"nothing", Json::object(), [&](CommandOutcome outcome) {
                                        outcomes.push_back(std::move(outcome));
                                      }});
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_EQ(outcomes[0].value, "command nothing not found");
}

TEST(DispatchDeathTest, AMissingStoreIsFatalAndNamesTheCommand) {
  SharedState empty;
  // A known command with no store registered aborts, and the message must name the command.
  EXPECT_DEATH(
      dispatch_command(empty, CommandCall{"get_profiles", Json::object(), [](CommandOutcome) {}}),
      "get_profiles.*not been registered");
}

TEST(CommandArguments, OptionalTextTellsAbsentFromEmpty) {
  // The answer is null because the readers only look at the arguments.
  CommandCall call{"c", Json::parse(R"({"a":"","b":null,"c":"x"})"), nullptr};
  // An empty string counts as present, while null and an absent key both give nullopt.
  EXPECT_EQ(read_optional_text_argument(call, "a").value(), std::optional<std::string>(""));
  EXPECT_EQ(read_optional_text_argument(call, "b").value(), std::nullopt);
  EXPECT_EQ(read_optional_text_argument(call, "z").value(), std::nullopt);
  EXPECT_EQ(read_optional_text_argument(call, "c").value(), std::optional<std::string>("x"));
  // The required reader accepts empty text.
  EXPECT_EQ(read_text_argument(call, "a").value(), "");
}

}  // namespace
}  // namespace velmora::app
