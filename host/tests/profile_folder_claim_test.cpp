#include "app/profile_folder_claim.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "app/handover_message.hpp"
#include "app/identity.hpp"
#include "temp_dir.hpp"

namespace velmora::app {
namespace {

using namespace std::chrono_literals;

// Plays the running program for one hand-over on a thread: reads one
// message without blocking and acknowledges it.
class Holder {
 public:
  explicit Holder(os::LocalListener& listener)
      : thread_([&listener, this] {
          const auto until = std::chrono::steady_clock::now() + 5s;
          std::optional<os::LocalConnection> connection;
          HandoverDecoder decoder;
          char buffer[4096];
          while (std::chrono::steady_clock::now() < until) {
            if (!connection) {
              auto accepted = listener.accept_connection();
              if (accepted.ok() && accepted->has_value()) connection = std::move(**accepted);
            } else if (auto read = connection->read_some(buffer); read.ok() && read->has_value()) {
              if (**read == 0) return;
              if (decoder.feed(std::string_view(buffer, **read)) !=
                  HandoverDecoder::Status::need_more) {
                break;
              }
              continue;
            }
            std::this_thread::sleep_for(1ms);
          }
          if (decoder.status() != HandoverDecoder::Status::complete) return;
          argument = decoder.argument();
          (void)connection->write_some(std::string_view(&handover_acknowledgement, 1));
        }) {}
  ~Holder() { join(); }
  void join() {
    if (thread_.joinable()) thread_.join();
  }
  std::optional<std::string> argument;

 private:
  std::thread thread_;
};

class ProfileFolderClaimTest : public ::testing::Test {
 protected:
  FolderClaim claim(const std::optional<std::filesystem::path>& config_home,
                    std::string_view argument = "",
                    std::chrono::milliseconds wait = handover_wait) {
    return claim_profile_folder(config_home, root_, argument, diagnostics_, wait);
  }
  std::filesystem::path store(const std::filesystem::path& config_home) {
    return config_home / application_identifier;
  }

  // A short root: socket paths are limited to 107 bytes.
  testing::TempDir dir_{"/tmp"};
  const std::filesystem::path root_ = dir_.root();
  std::ostringstream diagnostics_;
};

TEST(InstancePaths, EachFolderHasItsOwnSocketInTheRuntimeFolder) {
  const std::filesystem::path runtime = "/run/user/1000";
  const auto a = instance_socket_path("/home/ana/.config/com.velmorazanthai.browser", runtime);
  const auto b = instance_socket_path("/tmp/other/com.velmorazanthai.browser", runtime);
  EXPECT_EQ(a.parent_path(), runtime);
  EXPECT_TRUE(a.filename().string().starts_with("com.velmorazanthai.browser-")) << a;
  EXPECT_EQ(a.extension(), ".socket");
  EXPECT_NE(a, b);
  EXPECT_EQ(a, instance_socket_path("/home/ana/.config/com.velmorazanthai.browser", runtime));
  // However long the folder's path, the name stays short.
  EXPECT_EQ(instance_socket_path(std::string(400, 'x'), runtime).filename().string().size(),
            a.filename().string().size());
}

TEST(InstancePaths, WithoutARuntimeFolderBothFilesAreInTheStoreFolder) {
  const std::filesystem::path folder = "/home/ana/.config/com.velmorazanthai.browser";
  EXPECT_EQ(instance_socket_path(folder, std::nullopt), folder / "instance.socket");
  EXPECT_EQ(instance_lock_path(folder), folder / "instance.lock");
}

TEST_F(ProfileFolderClaimTest, TheFirstStartHoldsTheFolderAndListens) {
  const auto config_home = root_ / "config";
  FolderClaim first = claim(config_home);
  EXPECT_EQ(first.role, StartRole::first);
  EXPECT_TRUE(first.lock.has_value());
  ASSERT_TRUE(first.listener.has_value());
  EXPECT_EQ(first.listener->path().parent_path(), root_);
  EXPECT_TRUE(std::filesystem::exists(instance_lock_path(store(config_home))));
  EXPECT_EQ(exit_status_without_window(first.role), std::nullopt);
  EXPECT_EQ(diagnostics_.str(), "");
}

TEST_F(ProfileFolderClaimTest, ALaterStartHandsItsArgumentOverAndEnds) {
  const auto config_home = root_ / "config";
  FolderClaim first = claim(config_home);
  ASSERT_TRUE(first.listener.has_value());
  // Another spelling of the same folder reaches the same program.
  for (const auto& spelling : {config_home, config_home / "." / ""}) {
    Holder holder(*first.listener);
    const std::string argument = "velmora-browser://oauth/callback?code=1";
    FolderClaim later = claim(spelling, argument);
    holder.join();
    EXPECT_EQ(later.role, StartRole::handed_over) << spelling;
    EXPECT_FALSE(later.lock.has_value());
    EXPECT_FALSE(later.listener.has_value());
    EXPECT_EQ(holder.argument, argument);
    EXPECT_EQ(exit_status_without_window(later.role), 0);
  }
  EXPECT_EQ(diagnostics_.str(), "");
}

TEST_F(ProfileFolderClaimTest, AHolderThatNeverAnswersEndsTheLaterStartWith101) {
  const auto config_home = root_ / "config";
  FolderClaim first = claim(config_home);
  const auto started = std::chrono::steady_clock::now();
  FolderClaim later = claim(config_home, "x", 300ms);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
  EXPECT_EQ(later.role, StartRole::folder_busy);
  EXPECT_EQ(exit_status_without_window(later.role), 101);
  EXPECT_NE(diagnostics_.str().find("another program holds the profile folder " +
                                    store(config_home).string()),
            std::string::npos)
      << diagnostics_.str();
}

TEST_F(ProfileFolderClaimTest, TheFolderIsFreeOnceItsHolderHasGone) {
  const auto config_home = root_ / "config";
  std::filesystem::path socket;
  {
    FolderClaim first = claim(config_home);
    ASSERT_TRUE(first.listener.has_value());
    socket = first.listener->path();
  }
  EXPECT_FALSE(std::filesystem::exists(socket));
  EXPECT_EQ(claim(config_home, "x", 300ms).role, StartRole::first);
}

TEST_F(ProfileFolderClaimTest, DifferentFoldersAreIndependent) {
  FolderClaim one = claim(root_ / "one");
  FolderClaim two = claim(root_ / "two", "", 300ms);
  EXPECT_EQ(one.role, StartRole::first);
  EXPECT_EQ(two.role, StartRole::first);
  ASSERT_TRUE(one.listener && two.listener);
  EXPECT_NE(one.listener->path(), two.listener->path());
}

TEST_F(ProfileFolderClaimTest, AMissingRuntimeFolderPutsTheSocketInTheStoreFolder) {
  const auto config_home = root_ / "config";
  FolderClaim first = claim_profile_folder(config_home, root_ / "missing", "", diagnostics_);
  ASSERT_TRUE(first.listener.has_value());
  EXPECT_EQ(first.listener->path(), store(config_home) / "instance.socket");
}

TEST_F(ProfileFolderClaimTest, AFolderThatCannotBeLockedLeavesTheStartUnguarded) {
  // No configuration folder: the start-up hook reports it, so nothing is said here.
  FolderClaim unresolved = claim(std::nullopt);
  EXPECT_EQ(unresolved.role, StartRole::unguarded);
  EXPECT_EQ(diagnostics_.str(), "");

  std::ofstream(root_ / "blocker") << "a file where a folder should be";
  FolderClaim blocked = claim(root_ / "blocker");
  EXPECT_EQ(blocked.role, StartRole::unguarded);
  EXPECT_FALSE(blocked.lock || blocked.listener);
  EXPECT_EQ(exit_status_without_window(blocked.role), std::nullopt);
  const std::string said = diagnostics_.str();
  EXPECT_NE(said.find("cannot be locked"), std::string::npos) << said;
  EXPECT_NE(said.find("blocker"), std::string::npos) << said;
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

}  // namespace
}  // namespace velmora::app
