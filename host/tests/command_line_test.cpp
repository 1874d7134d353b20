#include "app/command_line.hpp"

#include <gtest/gtest.h>

namespace velmora::app {
namespace {

TEST(KeptArgument, IsTheFirstArgumentOrEmpty) {
  const char* none[] = {"velmora-browser", nullptr};
  EXPECT_EQ(kept_argument(1, none).value(), "");
  const char* several[] = {"velmora-browser", "velmora-browser://x", "\xff\xfe", nullptr};
  // Later arguments are never examined, so an ill-formed one does not matter.
  EXPECT_EQ(kept_argument(3, several).value(), "velmora-browser://x");
}

TEST(KeptArgument, FailsWhenTheFirstArgumentIsNotUtf8) {
  const char* bad[] = {"velmora-browser", "velmora-browser://\xc3", nullptr};
  EXPECT_FALSE(kept_argument(2, bad).ok());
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
}  // namespace velmora::app
