/*
 * Checks write_compact against nlohmann's own dump in three ways. It compares a fixed set of
 * values, random strings built from escape-prone pieces, and invalid UTF-8, where both must throw
 * a type_error with the same message. The library is the reference throughout, so the tests pin no
 * expected output text of their own.
 */
#include "json/compact_writer.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace velmora::json {
namespace {

using Json = nlohmann::ordered_json;

std::string compact(const Json& value) {
  // The writer appends to a fresh string, so the result can be compared to dump() as a whole.
  std::string out;
  write_compact(value, out);
  return out;
}

TEST(CompactWriter, WritesWhatTheLibraryWrites) {
  Json object = Json::object();
  object["z"] = 1;
  // The edge numbers are negative zero, the u64 maximum, INT64_MIN, a very large double and a
  // double with an integral value.
  object["a"] = Json::array({-1, 0.1, 1e300, 2.0, -0.0, 18446744073709551615u, INT64_MIN});
  object["é\n"] = Json::object();
  object["s"] = "q\" b\\ / \b\f\n\r\t \x01\x1f\x7f é € 𝄞 ' <";
  std::string all_bytes;
  // Every ASCII byte, control characters included, so each escape form is compared.
  for (int c = 0; c < 0x80; ++c) all_bytes += static_cast<char>(c);
  const Json values[] = {
      nullptr,
      true,
      false,
      0,
      -5,
      7u,
      1.5,
      "",
      "plain",
      all_bytes,
      Json::array(),
      object,
      Json::array({Json::array({Json::object()}), nullptr}),
  };
  for (const Json& value : values) EXPECT_EQ(compact(value), value.dump()) << value.dump();
}

TEST(CompactWriter, MatchesTheLibraryOnRandomStrings) {
  // A fixed seed makes every run build the same 500 strings.
  std::mt19937 random(12345);
  const std::string pieces[] = {"a", "\"", "\\", "\n", "\x02", "\x7f", "é", "€", "𝄞", " ", "'"};
  for (int round = 0; round < 500; ++round) {
    std::string text;
    // Lengths run from 0 to 39 pieces, so the empty key is among the cases.
    const int length = static_cast<int>(random() % 40);
    for (int i = 0; i < length; ++i) text += pieces[random() % std::size(pieces)];
    Json value = Json::object();
    // The text is used as both a key and an array element, so key escaping is compared too.
    value[text] = Json::array({text});
    ASSERT_EQ(compact(value), value.dump());
  }
}

TEST(CompactWriter, FailsLikeTheLibraryOnInvalidUtf8) {
  const std::string bad[] = {"\xff", "a\xc3", "\xed\xa0\x80", "\xc0\xaf", "\xf4\x90\x80\x80"};
  for (const std::string& text : bad) {
    std::string library_message;
    try {
      (void)Json(text).dump();
    } catch (const Json::type_error& error) {
      library_message = error.what();
    }
    // Each input must first be refused by the library, or the comparison would mean nothing.
    ASSERT_FALSE(library_message.empty());
    try {
      // The bad string follows a valid one inside an array, so the failure must come out of a
      // nested position with the library's message.
      compact(Json::array({"ok", text}));
      ADD_FAILURE() << "no failure for "
                    << Json(text).dump(-1, ' ', false, Json::error_handler_t::replace);
    } catch (const Json::type_error& error) {
      EXPECT_EQ(std::string(error.what()), library_message);
    }
  }
}

}  // namespace
}  // namespace velmora::json
