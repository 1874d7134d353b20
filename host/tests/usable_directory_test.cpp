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

// The probe's descriptor is closed again: the cache folder is checked at every
// start, and a leaked descriptor would stay open for the program's life.
TEST_F(UsableDirectoryTest, LeavesNoDescriptorOpen) {
  const auto open_descriptors = [] {
    const std::filesystem::directory_iterator fds("/proc/self/fd");
    return std::distance(begin(fds), end(fds));
  };
  const auto before = open_descriptors();
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(ensure_usable_directory(dir_.root()).ok());
  EXPECT_EQ(open_descriptors(), before);
}

TEST_F(UsableDirectoryTest, FailsWhenAFileStandsInTheWay) {
  std::ofstream(dir_.root() / "blocker") << "x";
  auto result = ensure_usable_directory(dir_.root() / "blocker" / "com.velmorazanthai.browser");
  ASSERT_FALSE(result.ok());
  EXPECT_NE(result.error().find("blocker"), std::string::npos);
}

}  // namespace
}  // namespace velmora::os
