#include "json/quoted.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <random>
#include <string>

namespace velmora::json {
namespace {

using Json = nlohmann::ordered_json;

// What the page and the logs got before the host wrote these texts itself.
std::string library_lossy(const std::string& text) {
  return Json(text).dump(-1, ' ', false, Json::error_handler_t::replace);
}

TEST(QuotedLossy, ReplacesIllFormedBytesLikeTheLibrary) {
  const std::string cases[] = {
      "",
      "plain \" \\ \n \x01 é € 𝄞",
      "\xff",
      "a\xc3",                // cut short at the end
      "\xe0\x80\x41",         // an overlong lead, then a continuation byte alone
      "\xed\xa0\x80",         // an encoded surrogate
      "\xc0\xaf",             // an overlong slash
      "\xf4\x90\x80\x80",     // above U+10FFFF
      "\xf0\x9f\x98\x41",     // a four-byte sequence cut by ASCII
      "\xe2\x82\xe2\x82\xac"  // a cut sequence before a whole one
  };
  for (const std::string& text : cases) EXPECT_EQ(quoted_lossy(text), library_lossy(text));
  EXPECT_EQ(quoted_lossy("a\xff"
                         "b"),
            "\"a\xEF\xBF\xBD"
            "b\"");
}

TEST(QuotedLossy, MatchesTheLibraryOnRandomBytes) {
  std::mt19937 random(2024);
  const unsigned char telling[] = {0x00, 0x22, 0x5c, 0x41, 0x7f, 0x80, 0x9f, 0xa0, 0xbf, 0xc0,
                                   0xc2, 0xdf, 0xe0, 0xed, 0xef, 0xf0, 0xf4, 0xf5, 0xff};
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    const int length = static_cast<int>(random() % 12);
    for (int i = 0; i < length; ++i) {
      text += static_cast<char>(random() % 2 ? telling[random() % std::size(telling)] : random());
    }
    ASSERT_EQ(quoted_lossy(text), library_lossy(text));
  }
}

}  // namespace
}  // namespace velmora::json
