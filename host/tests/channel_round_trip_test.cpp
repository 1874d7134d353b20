/*
 * Tests the whole command path: a JSON message text goes through handle_command_message, which
 * checks the key and origin and hands a CommandCall to dispatch_command over a real profile store
 * in a temporary directory. The outcome comes back as a script run in a FakeWindow. Success
 * answers call the window function named after the callback number, and failures call the one
 * named after the error number. The constructor gives the store to the shared state but keeps a
 * raw pointer to it, so tests can read the same store the dispatcher changes.
 */
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "app/channel/answer_script.hpp"
#include "app/channel/channel.hpp"
#include "app/channel/dispatch.hpp"
#include "app/channel/invoke_key.hpp"
#include "fake_window.hpp"
#include "profile_test_support.hpp"
#include "profiles/commands.hpp"
#include "profiles/profile_json.hpp"
#include "profiles/store.hpp"

namespace velmora::app {
namespace {

using Json = nlohmann::ordered_json;

// The channel wired to the real dispatcher and a real store.
class ChannelRoundTripTest : public ::testing::Test {
 protected:
  ChannelRoundTripTest() {
    // The raw pointer is taken before the move, because once moved the unique_ptr is null and
    // get() would return nullptr.
    auto manager = std::make_unique<profiles::ProfileManager>(dir.root());
    store = manager.get();
    state.manage(std::move(manager));
    // The same key is copied into every message by the helper below, so each message passes the
    // key check.
    channel.invoke_key = make_invoke_key().value();
    // The FakeWindow's default URL is under this origin, so messages from it pass the origin
    // check.
    channel.origin = "velmora://app.localhost";
    channel.handler = [this](CommandCall call) { dispatch_command(state, std::move(call)); };
    channel.diagnostics = &diagnostics;
  }

  // Arguments become top-level members next to cmd, callback and error. The key is written last,
  // so an argument of the same name cannot replace it.
  std::string message(std::string_view cmd, std::uint64_t callback, std::uint64_t error,
                      Json arguments = Json::object()) {
    Json m = Json::object();
    m["cmd"] = cmd;
    m["callback"] = callback;
    m["error"] = error;
    for (auto& [key, value] : arguments.items()) m[key] = value;
    m["__HOST_INVOKE_KEY__"] = channel.invoke_key;
    return m.dump();
  }

  profiles::testing::TempDir dir;
  SharedState state;
  profiles::ProfileManager* store = nullptr;
  Channel channel;
  testing::FakeWindow window;
  std::ostringstream diagnostics;
};

TEST_F(ChannelRoundTripTest, GetProfilesIsAnsweredThroughTheSuccessFunction) {
  // Both numbers are above 32 bits, so the answer shows the callback number is carried as a full
  // 64-bit value.
  handle_command_message(channel, window, message("get_profiles", 3141592653, 2718281828));
  ASSERT_EQ(window.scripts.size(), 1u);
  // The expected script is built from the same store with the profiles library and answer_script,
  // so the test needs no hard-coded list text.
  const Json expected = profiles::profile_list_to_json(profiles::get_profiles(*store).value());
  EXPECT_EQ(window.scripts[0], answer_script(3141592653, expected).value());
  // A short list is written straight into the call as a JSON literal, with the default profile
  // first.
  EXPECT_NE(window.scripts[0].find("window[\"_3141592653\"]([{\"id\":\"default\""),
            std::string::npos);
  EXPECT_TRUE(diagnostics.str().empty());
}

TEST_F(ChannelRoundTripTest, FailuresGoToTheErrorFunction) {
  // The first call fails in the store and the second fails its argument check, and both go to
  // their own error functions.
  handle_command_message(channel, window, message("switch_profile", 1, 2, {{"id", "nobody"}}));
  handle_command_message(channel, window, message("switch_profile", 3, 4, {{"id", 7}}));
  ASSERT_EQ(window.scripts.size(), 2u);
  EXPECT_NE(window.scripts[0].find("window[\"_2\"](\"Profile not found\")"), std::string::npos);
  EXPECT_NE(window.scripts[1].find("window[\"_4\"](\"invalid args `id` for command "
                                   "`switch_profile`: invalid type: integer `7`, expected a "
                                   "string\")"),
            std::string::npos);
}

TEST_F(ChannelRoundTripTest, LongProfileListsGoThroughJsonParse) {
  // Forty names of over two hundred characters each make the answer long, and the expected text
  // shows a long answer wrapped in JSON.parse of a single-quoted string.
  for (int i = 0; i < 40; ++i) {
    auto created = profiles::create_profile(
        *store, "Profile's name " + std::to_string(i) + std::string(200, 'x'), std::nullopt);
    ASSERT_TRUE(created.ok()) << created.error();
  }
  handle_command_message(channel, window, message("get_profiles", 5, 6));
  ASSERT_EQ(window.scripts.size(), 1u);
  const std::string& script = window.scripts[0];
  EXPECT_NE(script.find("window[\"_5\"](JSON.parse('[{\"id\":\"default\""), std::string::npos);
  // Finding the last name shows that every profile reached the list and that the apostrophe was
  // escaped for the single-quoted string.
  EXPECT_NE(script.find("Profile\\'s name 39"), std::string::npos);
}

}  // namespace
}  // namespace velmora::app
