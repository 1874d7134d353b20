#include "os/usable_directory.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace velmora::os {
namespace {

class UsableDirectoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() /
            ("velmora-usable-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(root_);
  }
  void TearDown() override { std::filesystem::remove_all(root_); }
  std::filesystem::path root_;
};

TEST_F(UsableDirectoryTest, CreatesMissingParentsAndLeavesNoProbeBehind) {
  const auto folder = root_ / "a" / "b" / "com.velmorazanthai.browser";
  ASSERT_TRUE(ensure_usable_directory(folder).ok());
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  EXPECT_TRUE(std::filesystem::is_empty(folder));
  // A second start reuses the folder unchanged.
  EXPECT_TRUE(ensure_usable_directory(folder).ok());
}

TEST_F(UsableDirectoryTest, FailsWhenAFileStandsInTheWay) {
  std::ofstream(root_ / "blocker") << "x";
  auto result = ensure_usable_directory(root_ / "blocker" / "com.velmorazanthai.browser");
  ASSERT_FALSE(result.ok());
  EXPECT_NE(result.error().find("blocker"), std::string::npos);
}

}  // namespace
}  // namespace velmora::os
