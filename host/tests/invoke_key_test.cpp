/*
 * Checks the Z85 encoder against a reference vector and the extremes of one group, then the invoke
 * key and the random source behind it. A key must be twenty characters long, differ from one call
 * to the next and contain no quote, backslash or newline.
 */
#include "app/channel/invoke_key.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "app/channel/z85.hpp"
#include "os/random.hpp"

namespace velmora::app {
namespace {

TEST(Z85, EncodesTheReferenceVector) {
  const std::array<unsigned char, 8> bytes = {0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B};
  EXPECT_EQ(z85_encode(bytes), "HelloWorld");
}

TEST(Z85, EncodesTheExtremesOfAGroup) {
  // Each four-byte group becomes five characters, so the all-zero and all-0xFF groups mark the
  // range of one group's output, and empty input gives empty text.
  EXPECT_EQ(z85_encode(std::array<unsigned char, 4>{0, 0, 0, 0}), "00000");
  EXPECT_EQ(z85_encode(std::array<unsigned char, 4>{0xFF, 0xFF, 0xFF, 0xFF}), "%nSc0");
  EXPECT_EQ(z85_encode(std::span<const unsigned char>{}), "");
}

TEST(InvokeKey, IsTwentyScriptSafeCharactersAndNewEachTime) {
  auto first = make_invoke_key();
  auto second = make_invoke_key();
  ASSERT_TRUE(first.ok()) << first.error();
  ASSERT_TRUE(second.ok()) << second.error();
  EXPECT_EQ(first->size(), 20u);
  EXPECT_NE(*first, *second);
  // Nothing in the key needs escaping inside a double-quoted script string.
  EXPECT_EQ(first->find_first_of("\"\\'\n"), std::string::npos);
}

TEST(Random, FillsLargeBuffers) {
  std::array<unsigned char, 4096> bytes{};
  ASSERT_TRUE(os::fill_random(bytes).ok());
  // Each uniform byte is zero with chance 1/256, so 4096 bytes hold about 16 zeros. The bound of
  // 100 allows wide chance variation but still fails on a buffer left unfilled.
  int zeros = 0;
  for (unsigned char b : bytes) zeros += b == 0;
  EXPECT_LT(zeros, 100);  // about 16 expected
}

}  // namespace
}  // namespace velmora::app
