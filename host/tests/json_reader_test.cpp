/*
 * Tests the JSON reader's error messages, decoding, member order, nesting limit, skipping and type
 * errors. The helpers run one read and then require end of input, so leftover text fails the same
 * way a bad value does. The tables fix both the wording of each message and the line and column it
 * reports.
 */
#include <gtest/gtest.h>

#include <string>

#include "json/reader.hpp"

namespace velmora::json {
namespace {

// Runs `read` on a reader over `text`, then requires the end of the text, and
// returns the error message (empty on success).
template <class F>
std::string error_of(std::string_view text, F read) {
  // A ParseError from the read or from expect_end becomes the returned message; any other
  // exception passes through.
  try {
    Reader reader(text);
    read(reader);
    reader.expect_end();
    return {};
  } catch (const ParseError& error) {
    return error.what();
  }
}

std::string value_error(std::string_view text) {
  return error_of(text, [](Reader& r) { r.read_value(); });
}

// Unlike value_error, this lets a ParseError escape, and gtest reports that as a failure of the
// calling test.
nlohmann::ordered_json value_of(std::string_view text) {
  Reader reader(text);
  auto value = reader.read_value();
  reader.expect_end();
  return value;
}

TEST(JsonReader, ReportsFaultsWithLineAndColumn) {
  struct Case {
    std::string text;
    std::string message;
  };
  // Columns point at the offending character, counting from 1. At end of input the column is the
  // number of characters read, so "   " reports column 3 and empty text reports column 0.
  const Case cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"   ", "EOF while parsing a value at line 1 column 3"},
      {"[1,", "EOF while parsing a value at line 1 column 3"},
      {"[1", "EOF while parsing a list at line 1 column 2"},
      {"{\"a\":1", "EOF while parsing an object at line 1 column 6"},
      {"\"abc", "EOF while parsing a string at line 1 column 4"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {"{\"a\":1,}", "trailing comma at line 1 column 8"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"{\"a\" 1}", "expected `:` at line 1 column 6"},
      {"{1:2}", "key must be a string at line 1 column 2"},
      {"[1]\n x", "trailing characters at line 2 column 2"},
      {"\n\n  @", "expected value at line 3 column 3"},
      {"tru", "expected value at line 1 column 1"},
      {"\"a\\qb\"", "invalid escape at line 1 column 4"},
      {"\"a\tb\"",
       "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {"\"\\ud800\"", "lone leading surrogate in hex escape at line 1 column 7"},
      {"\"\\udc00\"", "lone trailing surrogate in hex escape at line 1 column 7"},
      {"\"\xff\"", "invalid unicode code point at line 1 column 2"},
      {"\"\xed\xa0\x80\"", "invalid unicode code point at line 1 column 2"},
      {"01", "trailing characters at line 1 column 2"},
      {"1.", "EOF while parsing a value at line 1 column 2"},
      {"1.e5", "invalid number at line 1 column 3"},
      {"-", "EOF while parsing a value at line 1 column 1"},
      {"1e999", "number out of range at line 1 column 5"},
  };
  for (const auto& c : cases) EXPECT_EQ(value_error(c.text), c.message) << c.text;
}

TEST(JsonReader, DecodesStringsAndNumbers) {
  EXPECT_EQ(value_of(R"("a\"\\\/\b\f\n\r\t\u00e9\uD83D\uDE00")"),
            "a\"\\/\b\f\n\r\t\xc3\xa9\xf0\x9f\x98\x80");
  EXPECT_EQ(value_of("\"\xe2\x82\xac\""), "\xe2\x82\xac");
  // Integers up to UINT64_MAX stay unsigned and down to INT64_MIN stay signed. One past either end
  // becomes a float rather than an error. 1e-400 underflows to a float, while 1e999 above is a
  // range error.
  EXPECT_TRUE(value_of("18446744073709551615").is_number_unsigned());
  EXPECT_EQ(value_of("18446744073709551615").get<std::uint64_t>(), UINT64_MAX);
  EXPECT_TRUE(value_of("-9223372036854775808").is_number_integer());
  EXPECT_TRUE(value_of("18446744073709551616").is_number_float());
  EXPECT_TRUE(value_of("-9223372036854775809").is_number_float());
  EXPECT_TRUE(value_of("1.0").is_number_float());
  EXPECT_TRUE(value_of("1e-400").is_number_float());
  EXPECT_EQ(value_of(" [true, false, null, {}] ").dump(), "[true,false,null,{}]");
}

TEST(JsonReader, KeepsMemberOrderAndLetsLaterDuplicatesWin) {
  // A repeated key keeps the position of its first appearance but takes the last value.
  EXPECT_EQ(value_of(R"({"b":1,"a":2,"b":3})").dump(), R"({"b":3,"a":2})");
  std::string many = "{";
  // Forty distinct keys, then k3 again: the size stays 40, k3 becomes 99 and k0 stays first.
  for (int i = 0; i < 40; ++i) many += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
  many += "\"k3\":99}";
  const auto object = value_of(many);
  EXPECT_EQ(object.size(), 40u);
  EXPECT_EQ(object["k3"], 99);
  EXPECT_EQ(object.begin().key(), "k0");
}

TEST(JsonReader, LimitsTheNestingOfBuiltValues) {
  // 127 levels build; the 128th opening bracket, at column 128, is refused.
  auto nested = [](int levels) { return std::string(levels, '[') + std::string(levels, ']'); };
  EXPECT_EQ(value_error(nested(127)), "");
  EXPECT_EQ(value_error(nested(128)), "recursion limit exceeded at line 1 column 128");
}

TEST(JsonReader, SkipsValuesOfAnyDepthAndAcceptsLoneSurrogatesThere) {
  // Skipping builds no value, so 100000 levels pass the nesting limit, and neither surrogate
  // pairing nor number range is checked. Grammar is still enforced: leading zeros, trailing
  // commas, end of input and escape letters.
  auto skip_error = [](std::string_view text) {
    return error_of(text, [](Reader& r) { r.skip_value(); });
  };
  const int levels = 100000;
  EXPECT_EQ(skip_error(std::string(levels, '[') + std::string(levels, ']')), "");
  EXPECT_EQ(skip_error(R"({"a":[1,-2.5e3,"\ud800x",{"b":null}],"\udc00":true})"), "");
  EXPECT_EQ(skip_error("[1e999,-1e999]"), "");
  EXPECT_EQ(skip_error("[01]"), "expected `,` or `]` at line 1 column 3");
  EXPECT_EQ(skip_error("{\"a\":1,}"), "trailing comma at line 1 column 8");
  EXPECT_EQ(skip_error("[[]"), "EOF while parsing a list at line 1 column 3");
  EXPECT_EQ(skip_error("\"\\x\""), "invalid escape at line 1 column 3");
}

TEST(JsonReader, DescribesUnexpectedValues) {
  // Type errors name the kind found. Strings are shown in double quotes, numbers and booleans in
  // backticks, and null, sequence and map without a value. The position is where the value starts.
  auto u64_error = [](std::string_view text) {
    return error_of(text, [](Reader& r) { r.read_u64("u64"); });
  };
  EXPECT_EQ(u64_error("7"), "");
  EXPECT_EQ(u64_error("\"7\""), "invalid type: string \"7\", expected u64 at line 1 column 1");
  EXPECT_EQ(u64_error("-7"), "invalid type: integer `-7`, expected u64 at line 1 column 1");
  EXPECT_EQ(u64_error("1.5"),
            "invalid type: floating point `1.5`, expected u64 at line 1 column 1");
  EXPECT_EQ(u64_error("true"), "invalid type: boolean `true`, expected u64 at line 1 column 1");
  EXPECT_EQ(u64_error("null"), "invalid type: null, expected u64 at line 1 column 1");
  EXPECT_EQ(u64_error("[]"), "invalid type: sequence, expected u64 at line 1 column 1");
  EXPECT_EQ(u64_error("{}"), "invalid type: map, expected u64 at line 1 column 1");
  EXPECT_EQ(error_of("5", [](Reader& r) { r.read_string(); }),
            "invalid type: integer `5`, expected a string at line 1 column 1");
  EXPECT_EQ(error_of("\"x\"", [](Reader& r) { r.read_bool(); }),
            "invalid type: string \"x\", expected a boolean at line 1 column 1");
}

}  // namespace
}  // namespace velmora::json
