#include "base/utf8.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora {
namespace {

using namespace std::string_literals;

TEST(Utf8Lossy, ReplacesEachMaximalIllFormedSubpart) {
  const std::string r = "\xEF\xBF\xBD";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},
      {"plain", "plain"},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"\0a"s, "\0a"s},
      // Lone continuation bytes and bytes that never start a sequence.
      {"\x80", r},
      {"a\xBF\xBF", "a" + r + r},
      {"\xC0\xAF", r + r},
      {"\xF5\x80", r + r},
      {"\xFF", r},
      // A cut sequence is one replacement, and the byte that broke it is
      // read again.
      {"\xE2\x82", r},
      {"\xE2\x82x", r + "x"},
      {"\xF0\x9F\x98", r},
      {"\xE2\x82\xE2\x82\xAC", r + "\xE2\x82\xAC"},
      // Overlong forms, surrogates and code points above U+10FFFF.
      {"\xE0\x80\x80", r + r + r},
      {"\xED\xA0\x80", r + r + r},
      {"\xF4\x90\x80\x80", r + r + r + r},
      {"\xF0\x80\x80\x80", r + r + r + r},
      // The highest scalar values stay.
      {"\xED\x9F\xBF\xF4\x8F\xBF\xBF", "\xED\x9F\xBF\xF4\x8F\xBF\xBF"},
  };
  for (const auto& [bytes, text] : cases) {
    EXPECT_EQ(utf8_lossy(bytes), text) << testing::PrintToString(bytes);
  }
}

TEST(Utf8Lossy, FirstCharacterLength) {
  EXPECT_EQ(utf8_first_char_length(""), 0u);
  EXPECT_EQ(utf8_first_char_length("/a"), 1u);
  EXPECT_EQ(utf8_first_char_length("\xC3\xA9x"), 2u);
  EXPECT_EQ(utf8_first_char_length("\xEF\xBF\xBD"), 3u);
  EXPECT_EQ(utf8_first_char_length("\xF0\x9F\x98\x80/"), 4u);
}

TEST(Utf8Validation, AcceptsWellFormedAndRefusesIllFormedText) {
  struct Case {
    std::string text;
    bool valid;
  };
  const Case cases[] = {
      {"", true},
      {"plain ascii", true},
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", true},
      {"\xef\xbf\xbf", true},       // U+FFFF
      {"\xf4\x8f\xbf\xbf", true},   // U+10FFFF
      {"\x80", false},              // lone continuation byte
      {"\xc3", false},              // cut short
      {"\xc0\xaf", false},          // overlong "/"
      {"\xe0\x80\xaf", false},      // overlong
      {"\xed\xa0\x80", false},      // surrogate U+D800
      {"\xf4\x90\x80\x80", false},  // above U+10FFFF
      {"\xf5\x80\x80\x80", false},
      {"\xe2\x82", false},
      {std::string("a\0b", 3), true},
  };
  for (const Case& c : cases) EXPECT_EQ(is_valid_utf8(c.text), c.valid) << c.text;
}

}  // namespace
}  // namespace velmora
