/*
 * Tests handle_command_message on its own, with a handler that only records each CommandCall, so
 * every check is about what the channel does before dispatch. A message that does not parse
 * becomes one console.error script. A missing or wrong key becomes one diagnostics line and no
 * script. Refusals for origin, host module and plugin names answer the error function. Anything
 * else goes to the handler with its leftover members as arguments. The last tests call
 * parse_command_message directly, checking field reading, repeated keys and read time for very
 * large messages.
 */
#include "app/channel/channel.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "app/channel/command_message.hpp"
#include "fake_window.hpp"

namespace velmora::app {
namespace {

using Json = nlohmann::ordered_json;

// A fixed key lets messages be built with it and lets a test check that a diagnostic line never
// prints it.
constexpr std::string_view test_key = "rT6)x?4Bq}-pL9.zWm2#";

// A channel whose handler records the calls it gets instead of running them.
class ChannelTest : public ::testing::Test {
 protected:
  ChannelTest() {
    channel.invoke_key = std::string(test_key);
    channel.origin = "velmora://app.localhost";
    // The handler never answers, so any script in the window was written by the channel itself.
    channel.handler = [this](CommandCall call) { calls.push_back(std::move(call)); };
    channel.diagnostics = &diagnostics;
  }

  void handle(std::string_view text) { handle_command_message(channel, window, text); }

  // A well-formed message for `cmd` with the right key and the given extra
  // members, numbered 1 for success and 2 for failure.
  static std::string message(std::string_view cmd, Json extra = Json::object()) {
    // The extra members are merged after the key, so a test can also replace the key or add url
    // and __hostModule members.
    Json m = Json::object();
    m["cmd"] = cmd;
    m["callback"] = 1;
    m["error"] = 2;
    m["__HOST_INVOKE_KEY__"] = test_key;
    for (auto& [key, value] : extra.items()) m[key] = value;
    return m.dump();
  }

  // The one script run in the window, which must call "_<n>" with `json`.
  void expect_single_answer(std::uint64_t n, const std::string& json) {
    ASSERT_EQ(window.scripts.size(), 1u);
    // The call text is found inside the script rather than matched whole, because the answer
    // script may contain more than the call.
    const std::string call = "window[\"_" + std::to_string(n) + "\"](" + json + ")";
    EXPECT_NE(window.scripts[0].find(call), std::string::npos) << window.scripts[0];
  }

  Channel channel;
  testing::FakeWindow window;
  std::ostringstream diagnostics;
  std::vector<CommandCall> calls;
};

TEST_F(ChannelTest, MessagesThatAreNotCommandMessagesOnlyWriteAConsoleError) {
  struct Case {
    std::string text;
    std::string fault;
  };
  const Case cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"   \n", "EOF while parsing a value at line 2 column 0"},
      {R"({"cmd":"x","error":2})", "missing field `callback` at line 1 column 21"},
      {R"({"callback":1,"error":2})", "missing field `cmd` at line 1 column 24"},
      {R"({"cmd":"x","callback":1})", "missing field `error` at line 1 column 24"},
      {R"([1])", "invalid type: sequence, expected a map at line 1 column 1"},
      {R"("cmd")", "invalid type: string \"cmd\", expected a map at line 1 column 1"},
      {R"({"cmd":5,"callback":1,"error":2})",
       "invalid type: integer `5`, expected a string at line 1 column 8"},
      {R"({"cmd":"x","callback":-1,"error":2})",
       "invalid type: integer `-1`, expected u64 at line 1 column 23"},
      {R"({"cmd":"x","callback":1.5,"error":2})",
       "invalid type: floating point `1.5`, expected u64 at line 1 column 23"},
      {R"({"cmd":"x","callback":18446744073709551616,"error":2})",
       "invalid type: floating point `18446744073709551616`, expected u64 at line 1 column 23"},
      {R"({"cmd":"x","callback":1,"error":2,"__HOST_INVOKE_KEY__":7})",
       "invalid type: integer `7`, expected a string at line 1 column 57"},
      {R"({"cmd":"x","callback":1,"error":2,"__hostModule":[]})",
       "invalid type: sequence, expected a string at line 1 column 50"},
      {R"({"cmd":"a","cmd":"b","callback":1,"error":2})",
       "duplicate field `cmd` at line 1 column 17"},
      {R"({"cmd":"a","callback":1,"error":2,"error":2})",
       "duplicate field `error` at line 1 column 42"},
      {R"({"cmd":"a","callback":1,"error":2,"__HOST_INVOKE_KEY__":null,"__HOST_INVOKE_KEY__":null})",
       "duplicate field `__HOST_INVOKE_KEY__` at line 1 column 83"},
      {R"({"cmd":"a","callback":1,"error":2} x)", "trailing characters at line 1 column 36"},
      {R"({"cmd":"a","callback":1,"error":2,})", "trailing comma at line 1 column 35"},
      {R"({"cmd":"a","callback":1,"error":2,"x":"\ud800"})",
       "lone leading surrogate in hex escape at line 1 column 45"},
  };
  for (const Case& c : cases) {
    // Cleared for each case, so each case must produce exactly one script of its own.
    window.scripts.clear();
    handle(c.text);
    ASSERT_EQ(window.scripts.size(), 1u) << c.text;
    // The expected text is JSON-quoted here, so a quote or backslash in a fault appears escaped
    // inside console.error.
    EXPECT_EQ(window.scripts[0], "console.error(" + Json("JSON error: " + c.fault).dump() + ")")
        << c.text;
  }
  // No malformed message reached the handler or wrote a diagnostic line.
  EXPECT_TRUE(calls.empty());
  EXPECT_TRUE(diagnostics.str().empty());
}

TEST_F(ChannelTest, ConsoleErrorQuotesTheFaultAsAJsonString) {
  // The callback is a string holding a quote, é and a newline. The fault quotes that value once,
  // and console.error quotes the whole fault again, which doubles the escapes in the expected
  // text.
  handle(R"({"cmd":"x","callback":"a\"b\u00e9\n","error":2})");
  ASSERT_EQ(window.scripts.size(), 1u);
  EXPECT_EQ(window.scripts[0],
            "console.error(\"JSON error: invalid type: string \\\"a\\\\\\\"bé\\\\n\\\", expected "
            "u64 at line 1 column 23\")");
}

TEST_F(ChannelTest, MissingKeyIsDroppedWithOneDiagnosticLine) {
  // A missing key and a null key are both treated as absent.
  for (std::string text : {std::string(R"({"cmd":"get_profiles","callback":1,"error":2})"),
                           std::string(R"({"cmd":"get_profiles","callback":1,"error":2,)"
                                       R"("__HOST_INVOKE_KEY__":null})")}) {
    // Reset for each message, so the newline count belongs to this message alone.
    diagnostics.str("");
    handle(text);
    EXPECT_TRUE(window.scripts.empty());
    EXPECT_TRUE(calls.empty());
    const std::string line = diagnostics.str();
    EXPECT_NE(line.find("without the __HOST_INVOKE_KEY__ field"), std::string::npos) << line;
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << line;
  }
}

TEST_F(ChannelTest, WrongKeyIsDroppedWithALineThatNeverShowsTheRightKey) {
  std::string wrong(test_key);
  // The wrong key differs from the right one only in its last character. The line must quote the
  // wrong key in full but must not contain the right one.
  wrong.back() = 'X';
  handle(R"({"cmd":"get_profiles","callback":1,"error":2,"__HOST_INVOKE_KEY__":")" + wrong +
         R"("})");
  EXPECT_TRUE(window.scripts.empty());
  EXPECT_TRUE(calls.empty());
  const std::string line = diagnostics.str();
  EXPECT_NE(line.find("__HOST_INVOKE_KEY__"), std::string::npos) << line;
  EXPECT_NE(line.find("\"" + wrong + "\""), std::string::npos) << line;
  EXPECT_EQ(line.find(test_key), std::string::npos) << line;
  EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << line;
}

TEST_F(ChannelTest, WrongKeyWithALineBreakStillWritesOneLine) {
  // The key holds a JSON-escaped newline. It is written back escaped, so it cannot start a second
  // diagnostic line.
  handle(R"({"cmd":"x","callback":1,"error":2,"__HOST_INVOKE_KEY__":"a\nforged line"})");
  const std::string line = diagnostics.str();
  EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << line;
  EXPECT_NE(line.find(R"("a\nforged line")"), std::string::npos) << line;
}

TEST_F(ChannelTest, PageLoadNoticeIsNeverAnsweredFromAnyOrigin) {
  // From the private origin and from another one, with a string url, no url, or a number, the
  // page-load notice is never dispatched, answered or logged.
  for (std::string url : {"velmora://app.localhost/", "https://example.com/page"}) {
    window.url = url;
    handle(message("__initialized", {{"url", url}}));
    handle(message("__initialized"));
    handle(message("__initialized", {{"url", 5}}));
  }
  EXPECT_TRUE(window.scripts.empty());
  EXPECT_TRUE(calls.empty());
  EXPECT_TRUE(diagnostics.str().empty());
}

TEST_F(ChannelTest, OtherOriginsAreRefusedForEveryCommand) {
  // Each URL shares text with the private origin but differs in host, userinfo, port or scheme.
  const std::string urls[] = {
      "https://example.com/",
      "velmora://app.localhost.example.com/",
      "velmora://app.localhost@example.com/",
      "velmora://app.localhost:8080/",
      "http://app.localhost/",
      "about:blank",
  };
  for (const std::string& url : urls) {
    // Plugin and unknown names are refused in the same way, so the origin check comes before any
    // handling by name.
    for (std::string cmd : {"get_profiles", "plugin:x|y", "nothing"}) {
      window.scripts.clear();
      window.url = url;
      handle(message(cmd));
      ASSERT_EQ(window.scripts.size(), 1u) << url;
      const std::string& script = window.scripts[0];
      // The refusal names the FakeWindow's label "main" and the full URL the window shows.
      EXPECT_NE(script.find("window[\"_2\"](\"no access is defined for window `main` showing `" +
                            url + "`"),
                std::string::npos)
          << script;
    }
  }
  EXPECT_TRUE(calls.empty());
}

TEST_F(ChannelTest, PrivateOriginAcceptsAnyPathQueryOrFragment) {
  // No slash, a path with a query, and a fragment are all accepted, and each one reaches the
  // handler.
  for (std::string url : {"velmora://app.localhost", "velmora://app.localhost/",
                          "velmora://app.localhost/assets/x.js?q=1",
                          "velmora://app.localhost#/oauth/callback?code=1"}) {
    window.url = url;
    handle(message("get_profiles"));
  }
  EXPECT_EQ(calls.size(), 4u);
  EXPECT_TRUE(window.scripts.empty());
}

TEST_F(ChannelTest, HostModulesAreNotAvailable) {
  handle(message("open", {{"__hostModule", "Shell"}}));
  // A string module is refused through the error function before the command name is looked at.
  expect_single_answer(2, "\"the built-in page module `Shell` is not available\"");
  EXPECT_TRUE(calls.empty());

  // A null module is absent, so the call goes on to the handler.
  window.scripts.clear();
  handle(message("get_profiles", {{"__hostModule", nullptr}}));
  EXPECT_TRUE(window.scripts.empty());
  // The null __hostModule member is removed and does not count as an argument.
  EXPECT_EQ(calls.size(), 1u);
}

TEST_F(ChannelTest, PluginCommandsNameThePlugin) {
  // The expected names match removing every "plugin:" and keeping the text before the first "|".
  // For example, "plugin:plugin:x|y" gives x, "plugin:xplugin:y" gives xy, and "plugin:|x" gives
  // an empty name.
  const std::pair<std::string, std::string> cases[] = {
      {"plugin:notes|list", "plugin notes not found"}, {"plugin:", "plugin  not found"},
      {"plugin:a|b|c", "plugin a not found"},          {"plugin:plugin:x|y", "plugin x not found"},
      {"plugin:xplugin:y", "plugin xy not found"},     {"plugin:|x", "plugin  not found"},
  };
  for (const auto& [cmd, text] : cases) {
    window.scripts.clear();
    handle(message(cmd));
    expect_single_answer(2, "\"" + text + "\"");
  }
  EXPECT_TRUE(calls.empty());
}

TEST_F(ChannelTest, OtherCommandsReachTheHandlerWithTheirArguments) {
  // The message repeats id, places the key in the middle, has a null module and a member "Plugin:"
  // in a different case. The named fields and the null module leave the arguments, and "Plugin:"
  // stays as an ordinary argument.
  handle(R"({"cmd":"rename_profile","id":"a","callback":11,"error":12,"name":{"x":[1]},)"
         R"("__HOST_INVOKE_KEY__":")" +
         std::string(test_key) + R"(","__hostModule":null,"id":"b","Plugin:":1})");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].name, "rename_profile");
  // A repeated argument keeps its first place and its last value.
  EXPECT_EQ(calls[0].arguments.dump(), R"({"id":"b","name":{"x":[1]},"Plugin:":1})");
  EXPECT_TRUE(window.scripts.empty());

  // Each call to answer writes its own script: success goes to function 11 and failure to function
  // 12.
  calls[0].answer(CommandOutcome{true, Json("done")});
  calls[0].answer(CommandOutcome{false, Json("failed")});
  ASSERT_EQ(window.scripts.size(), 2u);
  EXPECT_NE(window.scripts[0].find("window[\"_11\"](\"done\")"), std::string::npos);
  EXPECT_NE(window.scripts[1].find("window[\"_12\"](\"failed\")"), std::string::npos);
}

TEST_F(ChannelTest, AnswersFromAnotherThreadArePosted) {
  handle(message("get_profiles"));
  ASSERT_EQ(calls.size(), 1u);
  // Off the main thread, the answer is posted instead of run, so no script exists until the posted
  // work runs.
  window.main_thread = false;
  calls[0].answer(CommandOutcome{true, Json::array()});
  EXPECT_TRUE(window.scripts.empty());
  window.run_posted();
  expect_single_answer(1, "[]");
}

TEST(CommandMessage, ReadsTheNamedKeysAndKeepsTheRestInOrder) {
  auto parsed = parse_command_message(
      R"( {"z":1,"cmd":"c","callback":18446744073709551615,"error":0,"a":null,)"
      R"("__HOST_INVOKE_KEY__":"k","b":-3} )");
  ASSERT_TRUE(parsed.ok()) << parsed.error();
  EXPECT_EQ(parsed->cmd, "c");
  EXPECT_EQ(parsed->callback, 18446744073709551615u);
  EXPECT_EQ(parsed->error, 0u);
  EXPECT_EQ(parsed->invoke_key, "k");
  // An absent __hostModule gives an empty optional.
  EXPECT_FALSE(parsed->host_module.has_value());
  EXPECT_EQ(parsed->arguments.dump(), R"({"z":1,"a":null,"b":-3})");
}

TEST(CommandMessage, RepeatedArgumentsKeepTheirFirstPlaceAndTheLastValue) {
  // Past a handful of members the keys are looked up by hash: both sizes.
  for (const int filler : {0, 40}) {
    std::string text = R"({"cmd":"c","callback":1,"error":2,"id":"a",)";
    for (int i = 0; i < filler; ++i)
      text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    text += R"("id":"b"})";
    auto parsed = parse_command_message(text);
    ASSERT_TRUE(parsed.ok()) << parsed.error();
    // The repeated id counts once, so 40 filler members give 41 arguments.
    EXPECT_EQ(parsed->arguments.size(), static_cast<std::size_t>(filler + 1));
    EXPECT_EQ(parsed->arguments.begin().key(), "id");
    EXPECT_EQ(parsed->arguments["id"], "b");
  }
}

TEST_F(ChannelTest, AMessageOfManyArgumentsIsReadInLinearTime) {
  // Any frame can post such a message, and it is read before the key is
  // checked; a quadratic read would hold the window for minutes.
  std::string text = R"({"cmd":"c","callback":1,"error":2)";
  // There are two hundred thousand arguments and no key, so the message is read in full and then
  // dropped without a call or a script.
  for (int i = 0; i < 200'000; ++i) text += ",\"k" + std::to_string(i) + "\":0";
  text += "}";
  const auto start = std::chrono::steady_clock::now();
  handle(text);
  // Only a coarse time bound is checked, ten seconds, so that a slow machine does not fail the
  // test.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_TRUE(calls.empty());
  EXPECT_TRUE(window.scripts.empty());
}

}  // namespace
}  // namespace velmora::app
