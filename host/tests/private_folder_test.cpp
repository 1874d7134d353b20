/*
 * Tests the private-folder helpers and the symbolic-link helpers. The folder helpers make, check,
 * ensure, remove and list folders owned by this user with mode 0700. The link helpers replace,
 * read and remove links. Each test works inside its own temporary folder under /tmp, and a helper
 * makes numbered folders with a chosen mode. When run as root, extra cases hand a folder to
 * another uid to test the ownership check.
 */
#include "os/private_folder.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "os/local_socket.hpp"
#include "os/symbolic_link.hpp"
#include "temp_dir.hpp"

namespace velmora::os {
namespace {

namespace fs = std::filesystem;

class PrivateFolderTest : public ::testing::Test {
 protected:
  // Names run f1, f2 and so on from count_, so folders within a test never clash. The mode is set
  // after creation so the umask cannot alter it.
  fs::path folder_with(fs::perms mode) {
    const fs::path folder = root_ / ("f" + std::to_string(++count_));
    fs::create_directory(folder);
    fs::permissions(folder, mode);
    return folder;
  }

  testing::TempDir dir_{"/tmp"};
  const fs::path root_ = dir_.root();
  int count_ = 0;
};

TEST_F(PrivateFolderTest, OnlyAFolderOfThisUserClosedToOthersPasses) {
  // The made name must begin with the given prefix, and the mode must be exactly owner_all (0700).
  const fs::path made = make_private_folder(root_, "p-").value();
  EXPECT_TRUE(made.filename().string().starts_with("p-")) << made;
  EXPECT_EQ(fs::status(made).permissions(), fs::perms::owner_all);
  EXPECT_TRUE(check_private_folder(made).ok());

  struct Case {
    const char* what;
    fs::path folder;
    const char* reason;
  };
  const fs::path link = root_ / "link";
  fs::create_directory_symlink(made, link);
  const fs::path file = root_ / "file";
  std::ofstream(file) << "x";
  // Each failure message must name the folder and give a reason. A link to a private folder is
  // refused as not a folder, so the check does not follow links.
  std::vector<Case> cases = {
      {"readable by its group", folder_with(fs::perms::owner_all | fs::perms::group_read),
       "is open to other users"},
      {"enterable by others", folder_with(fs::perms::owner_all | fs::perms::others_exec),
       "is open to other users"},
      {"a link to a private folder", link, "is not a folder"},
      {"a file", file, "is not a folder"},
      {"missing", root_ / "missing", "cannot read"},
  };
  // Changing ownership needs root, so the other-owner case runs only with effective uid 0.
  if (::geteuid() == 0) {
    const fs::path theirs = folder_with(fs::perms::owner_all);
    ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
    cases.push_back({"another user's", theirs, "belongs to another user"});
  }
  for (const Case& c : cases) {
    auto checked = check_private_folder(c.folder);
    ASSERT_FALSE(checked.ok()) << c.what;
    EXPECT_NE(checked.error().find(c.folder.string()), std::string::npos) << checked.error();
    EXPECT_NE(checked.error().find(c.reason), std::string::npos)
        << c.what << ": " << checked.error();
    // A folder that someone else made first is refused as it is, not repaired.
    if (fs::is_directory(fs::symlink_status(c.folder))) {
      // symlink_status above keeps the link out of this step, so only real folders are tried: the
      // open ones and another user's.
      const auto before = fs::status(c.folder).permissions();
      EXPECT_FALSE(ensure_private_folder(c.folder).ok()) << c.what;
      EXPECT_EQ(fs::status(c.folder).permissions(), before) << c.what;
    }
  }
  // A folder that does not exist yet is created with mode 0700.
  EXPECT_TRUE(ensure_private_folder(root_ / "new").ok());
  EXPECT_EQ(fs::status(root_ / "new").permissions(), fs::perms::owner_all);
}

TEST_F(PrivateFolderTest, RemovingTakesOnlyAPrivateFolderWithNothingButSockets) {
  // Leaves a socket file with no listener behind it. The file is moved aside while assigning an
  // error destroys the listener, then moved back.
  auto with_socket = [&](const fs::path& folder) {
    auto listener = LocalListener::listen_at(folder / "socket");
    ASSERT_TRUE(listener.ok()) << listener.error();
    fs::rename(folder / "socket", folder / "kept");
    // The listener goes; the file it had stays, as a killed program's does.
    listener = Error{"gone"};
    fs::rename(folder / "kept", folder / "socket");
  };
  const fs::path stale = make_private_folder(root_, "p-").value();
  with_socket(stale);
  // A private folder holding only a stale socket is removed along with the socket.
  remove_private_folder(stale);
  EXPECT_FALSE(fs::exists(stale));

  const fs::path open = folder_with(fs::perms::owner_all | fs::perms::others_exec);
  with_socket(open);
  const fs::path with_file = make_private_folder(root_, "p-").value();
  std::ofstream(with_file / "data") << "somebody's";
  // An open folder, even one holding only a socket, and a private folder holding a regular file
  // are both left untouched.
  for (const fs::path& kept : {open, with_file}) {
    remove_private_folder(kept);
    EXPECT_TRUE(fs::is_directory(kept)) << kept;
  }
  EXPECT_TRUE(fs::is_socket(open / "socket"));
  EXPECT_TRUE(fs::is_regular_file(with_file / "data"));
}

TEST_F(PrivateFolderTest, OnlyThisUsersPrivateFoldersWithThePrefixAreFound) {
  const fs::path mine = make_private_folder(root_, "p-").value();
  const fs::path empty = make_private_folder(root_, "p-").value();
  std::ofstream(mine / "data") << "x";
  const fs::path elsewhere = make_private_folder(root_, "q-").value();
  const fs::path open = root_ / "p-open";
  fs::create_directory(open);
  fs::permissions(open, fs::perms::owner_all | fs::perms::others_exec);
  fs::create_directory_symlink(elsewhere, root_ / "p-link");
  std::ofstream(root_ / "p-file") << "x";
  if (::geteuid() == 0) {
    const fs::path theirs = make_private_folder(root_, "p-").value();
    ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
  }
  // Only mine and empty qualify, whatever they contain. The q- folder, the open folder, the link,
  // the plain file and, under root, another user's folder are skipped. Results come in no fixed
  // order, so both sides are sorted.
  auto found = private_folders_in(root_, "p-");
  std::sort(found.begin(), found.end());
  std::vector<fs::path> expected = {mine, empty};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(found, expected);
  // A missing parent gives an empty list rather than an error.
  EXPECT_EQ(private_folders_in(root_ / "missing", "p-"), std::vector<fs::path>());
}

TEST_F(PrivateFolderTest, ALinkReplacesOnlyALinkOrASocket) {
  const fs::path link = root_ / "instance.socket";
  // Replacing an existing link succeeds, and the new target reads back.
  ASSERT_TRUE(replace_symbolic_link(link, "/one").ok());
  ASSERT_TRUE(replace_symbolic_link(link, "/two").ok());
  EXPECT_EQ(read_symbolic_link(link).value(), "/two");

  // Removed only while it still names what its maker published.
  remove_symbolic_link_to(link, "/one");
  EXPECT_TRUE(fs::is_symlink(link));
  remove_symbolic_link_to(link, "/two");
  EXPECT_FALSE(fs::exists(fs::symlink_status(link)));

  std::ofstream(link) << "somebody's file";
  // A regular file at the path is refused. The error names the path, and the file stays a regular
  // file.
  auto refused = replace_symbolic_link(link, "/three");
  ASSERT_FALSE(refused.ok());
  EXPECT_NE(refused.error().find(link.string()), std::string::npos) << refused.error();
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(link)));
  EXPECT_FALSE(read_symbolic_link(link).ok());
  // Nothing is left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(root_), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace velmora::os
