#include "app/composition/command_line.hpp"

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
}  // namespace
}  // namespace velmora::app
