/*
 * Checks folder_identity: a folder reached through a symlink and a trailing "." gives the same
 * identity as its direct path, another folder a different one, and a missing path an error.
 */
#include "os/folder_identity.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "temp_dir.hpp"

namespace velmora::os {
namespace {

namespace fs = std::filesystem;

TEST(FolderIdentity, EverySpellingOfAFolderHasTheSameIdentity) {
  testing::TempDir dir;
  fs::create_directory(dir.root() / "a");
  fs::create_directory(dir.root() / "b");
  fs::create_directory_symlink(dir.root() / "a", dir.root() / "link");
  const std::string a = folder_identity(dir.root() / "a").value();
  EXPECT_EQ(folder_identity(dir.root() / "link" / ".").value(), a);
  EXPECT_NE(folder_identity(dir.root() / "b").value(), a);
  EXPECT_FALSE(folder_identity(dir.root() / "missing").ok());
}

}  // namespace
}  // namespace velmora::os
