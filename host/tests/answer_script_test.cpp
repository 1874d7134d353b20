/*
 * Tests that answer_script writes a fixed script around a value's compact JSON, switches large
 * objects and arrays to a JSON.parse literal, and fails on non-UTF-8 strings. Also tests that
 * send_answer picks the callback id by outcome, and that evaluate_script runs scripts at once on
 * the main thread and posts them otherwise.
 */
#include "app/channel/answer_script.hpp"

#include <gtest/gtest.h>

#include <string>

#include "app/channel/evaluate_script.hpp"
#include "fake_window.hpp"

namespace velmora::app {
namespace {

using Json = nlohmann::ordered_json;

// The exact text answer_script must give: call window["_<id>"] with the argument if it exists,
// otherwise warn on the console.
std::string expected_script(std::uint64_t n, const std::string& argument) {
  const std::string id = std::to_string(n);
  return "\n    if (window[\"_" + id + "\"]) {\n      window[\"_" + id + "\"](" + argument +
         ")\n    } else {\n      console.warn(\"No callback with id " + id +
         " was found in the window; the page was probably reloaded while the host was still "
         "working on the call.\")\n    }";
}

// ordered_json keeps insertion order, so "b" is written before "a", and the dump has no spaces.
TEST(AnswerScript, WritesSixLinesAroundCompactJson) {
  Json value = Json::object();
  value["b"] = 1;
  value["a"] = Json::array({true, nullptr, "x y"});
  auto script = answer_script(42, value);
  ASSERT_TRUE(script.ok());
  EXPECT_EQ(*script, expected_script(42, R"({"b":1,"a":[true,null,"x y"]})"));
}

// 18446744073709551615 is 2^64 − 1, the largest std::uint64_t.
TEST(AnswerScript, UsesTheFullUnsigned64BitRange) {
  auto script = answer_script(18446744073709551615u, Json(nullptr));
  ASSERT_TRUE(script.ok());
  EXPECT_EQ(*script, expected_script(18446744073709551615u, "null"));
}

TEST(AnswerScript, EscapesOnlyQuoteBackslashAndControlCharacters) {
  auto script = answer_script(1, Json("q\" b\\ n\n c\x01 \x7f é ' </script>"));
  ASSERT_TRUE(script.ok());
  EXPECT_EQ(*script, expected_script(1, "\"q\\\" b\\\\ n\\n c\\u0001 \x7f é ' </script>\""));
}

// A JSON text of exactly `size` bytes: an array holding one string.
Json array_of_size(std::size_t size) { return Json::array({std::string(size - 4, 'a')}); }

// Only objects and arrays whose JSON exceeds 10240 bytes are wrapped: 10240 bytes stays literal,
// 10241 is wrapped, and a 20002-byte string stays literal.
TEST(AnswerScript, LargeObjectsAndArraysGoThroughJsonParse) {
  struct Case {
    Json value;
    bool parsed;
  };
  Json object_10241 = Json::object();
  // 8 = two braces, the three-byte key "k", the colon and the value's two quotes.
  object_10241["k"] = std::string(10241 - 8, 'b');  // {"k":"…"} is 8 bytes of syntax
  const Case cases[] = {
      {array_of_size(10240), false},
      {array_of_size(10241), true},
      {object_10241, true},
      {Json(std::string(20000, 'c')), false},  // a string starts with a quote
  };
  for (const Case& c : cases) {
    const std::string json = c.value.dump();
    auto script = answer_script(7, c.value);
    ASSERT_TRUE(script.ok());
    EXPECT_EQ(*script, expected_script(7, c.parsed ? json_parse_literal(json) : json))
        << json.size() << " bytes";
  }
}

TEST(AnswerScript, LargeValuesKeepTheirEscapesInsideJsonParse) {
  Json value = Json::array({std::string(10300, 'x'), "it's \"a\\b\""});
  auto script = answer_script(3, value);
  ASSERT_TRUE(script.ok());
  EXPECT_NE(script->find(R"(JSON.parse('[")"), std::string::npos);
  // Inside the literal, each JSON backslash is doubled and the single quote gets a backslash.
  EXPECT_NE(script->find(R"("it\'s \\"a\\\\b\\""]'))"), std::string::npos);
}

TEST(AnswerScript, FailsWhenAStringIsNotUtf8) {
  auto script = answer_script(1, Json("bad \xff byte"));
  ASSERT_FALSE(script.ok());
  EXPECT_NE(script.error().find("invalid UTF-8"), std::string::npos);
}

// The empty text still yields a call, and the tab and é are left as they are.
TEST(JsonParseLiteral, EscapesBackslashesAndSingleQuotesOnly) {
  EXPECT_EQ(json_parse_literal(R"({"a":"it's","b":"\\\"x\n"})"),
            R"(JSON.parse('{"a":"it\'s","b":"\\\\\\"x\\n"}'))");
  EXPECT_EQ(json_parse_literal(""), "JSON.parse('')");
  EXPECT_EQ(json_parse_literal("\"é\t\""), "JSON.parse('\"é\t\"')");
}

TEST(SendAnswer, PicksTheFunctionByOutcome) {
  testing::FakeWindow window;
  send_answer(window, CommandOutcome{true, Json(5)}, 10, 11);
  send_answer(window, CommandOutcome{false, Json("boom")}, 10, 11);
  ASSERT_EQ(window.scripts.size(), 2u);
  EXPECT_EQ(window.scripts[0], expected_script(10, "5"));
  EXPECT_EQ(window.scripts[1], expected_script(11, "\"boom\""));
}

// A lone \xc3 is a cut-off two-byte sequence, so dumping throws type_error 316, and its message
// goes to error callback 11 instead.
TEST(SendAnswer, AnUnwritableValueFailsThroughTheErrorFunction) {
  testing::FakeWindow window;
  send_answer(window, CommandOutcome{true, Json::array({"\xc3"})}, 10, 11);
  ASSERT_EQ(window.scripts.size(), 1u);
  EXPECT_NE(window.scripts[0].find("window[\"_11\"](\"[json.exception.type_error.316] "),
            std::string::npos)
      << window.scripts[0];
}

TEST(EvaluateScript, RunsAtOnceOnTheMainThreadAndIsPostedOtherwise) {
  testing::FakeWindow window;
  evaluate_script(window, "one()");
  EXPECT_EQ(window.scripts, std::vector<std::string>{"one()"});

  window.main_thread = false;
  evaluate_script(window, "two()");
  evaluate_script(window, "three()");
  // Posted scripts wait, and run_posted runs them in posting order.
  EXPECT_EQ(window.scripts.size(), 1u);
  ASSERT_EQ(window.posted.size(), 2u);
  window.run_posted();
  EXPECT_EQ(window.scripts, (std::vector<std::string>{"one()", "two()", "three()"}));
}

}  // namespace
}  // namespace velmora::app
