#include "os/usable_directory.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "temp_dir.hpp"

namespace velmora::os {
namespace {

class UsableDirectoryTest : public ::testing::Test {
 protected:
  testing::TempDir dir_;
};

TEST_F(UsableDirectoryTest, CreatesMissingParentsAndLeavesNoProbeBehind) {
  const auto folder = dir_.root() / "a" / "b" / "com.velmorazanthai.browser";
  ASSERT_TRUE(ensure_usable_directory(folder).ok());
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  EXPECT_TRUE(std::filesystem::is_empty(folder));
  // A second start reuses the folder unchanged.
  EXPECT_TRUE(ensure_usable_directory(folder).ok());
}

TEST_F(UsableDirectoryTest, FailsWhenAFileStandsInTheWay) {
  std::ofstream(dir_.root() / "blocker") << "x";
  auto result = ensure_usable_directory(dir_.root() / "blocker" / "com.velmorazanthai.browser");
  ASSERT_FALSE(result.ok());
  EXPECT_NE(result.error().find("blocker"), std::string::npos);
}

}  // namespace
}  // namespace velmora::os
