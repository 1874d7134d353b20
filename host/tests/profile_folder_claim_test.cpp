#include "app/handover/profile_folder_claim.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/handover/handover_message.hpp"
#include "app/program/identity.hpp"
#include "flock_stand_in.hpp"
#include "in_child.hpp"
#include "os/folder_identity.hpp"
#include "os/private_folder.hpp"
#include "os/symbolic_link.hpp"
#include "os/user_id.hpp"
#include "temp_dir.hpp"

namespace velmora::app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Plays the running program for one hand-over on a thread: reads one
// message without blocking and acknowledges it. Connections closed before a
// message, as a start's look for a live holder is, pass as they do in the
// program.
class Holder {
 public:
  // The thread starts at once and polls until `limit`. When a connection closes before a whole
  // message arrives, the decoder is reset, so a start's probe for a live holder does not spoil the
  // real hand-over. The argument is set and one acknowledgement byte is written only when the
  // decoder reports complete; a timeout or a bad message leaves `argument` empty. The listener
  // must outlive the Holder.
  explicit Holder(os::LocalListener& listener, std::chrono::milliseconds limit = 5s)
      : thread_([&listener, limit, this] {
          // The deadline uses the steady clock, so a change of wall time cannot stretch or cut the
          // wait.
          const auto until = std::chrono::steady_clock::now() + limit;
          std::optional<os::LocalConnection> connection;
          HandoverDecoder decoder;
          char buffer[4096];
          while (std::chrono::steady_clock::now() < until) {
            if (!connection) {
              auto accepted = listener.accept_connection();
              // A result holding an empty optional means no one is connecting yet; the loop sleeps
              // and tries again.
              if (accepted.ok() && accepted->has_value()) connection = std::move(**accepted);
            } else if (auto read = connection->read_some(buffer); read.ok() && read->has_value()) {
              // Zero bytes read means the peer closed the connection.
              if (**read == 0) {
                connection.reset();
                // A fresh decoder keeps bytes from the closed connection out of the next message.
                decoder = HandoverDecoder();
                continue;
              }
              // Any status but need_more, complete or failed, ends the loop; only complete counts
              // below.
              if (decoder.feed(std::string_view(buffer, **read)) !=
                  HandoverDecoder::Status::need_more) {
                break;
              }
              continue;
            }
            // Reached when nothing was accepted or read, so idle polling costs one millisecond per
            // turn.
            std::this_thread::sleep_for(1ms);
          }
          if (decoder.status() != HandoverDecoder::Status::complete) return;
          argument = decoder.argument();
          (void)connection->write_some(std::string_view(&handover_acknowledgement, 1));
        }) {}
  // Joining here keeps the thread, which uses `this` and the listener, from outliving either.
  ~Holder() { join(); }
  // Safe to call twice: hand_over joins before reading `argument`, and the destructor joins again.
  void join() {
    if (thread_.joinable()) thread_.join();
  }
  // Written only by the thread, so it is read only after join().
  std::optional<std::string> argument;

 private:
  // Declared after `argument`, so `argument` is built before the thread that writes it starts.
  std::thread thread_;
};

// flock() as an NFS client emulates it: an exclusive lock needs a
// descriptor open for writing, which a folder never is.
int nfs_flock(int fd, int operation) {
  // Folders are opened read-only, so an exclusive lock on one fails with EBADF here. Files opened
  // for writing reach the real flock(), which pushes the claim onto instance.lock.
  if ((operation & LOCK_EX) != 0 && (::fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDONLY) {
    errno = EBADF;
    return -1;
  }
  return testing::system_flock(fd, operation);
}

// flock() where the kernel has no lock left for this start's folder
// (ENOLCK), while the holder's lock on it worked.
int no_folder_lock_flock(int fd, int operation) {
  // The same read-only test as nfs_flock, failing with ENOLCK, so only the later start's folder
  // lock fails while its lock on a written file works.
  if ((operation & LOCK_EX) != 0 && (::fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDONLY) {
    errno = ENOLCK;
    return -1;
  }
  return testing::system_flock(fd, operation);
}

// What the lock saw when it was released: whether the socket was still there.
fs::path watched_socket;
// Reset before each round; set by watching_flock at every unlock.
std::optional<bool> socket_there_at_release;
int watching_flock(int fd, int operation) {
  // Checked before the real unlock runs, so it records the state the moment before the claim is
  // given up.
  if ((operation & LOCK_UN) != 0) socket_there_at_release = fs::exists(watched_socket);
  return testing::system_flock(fd, operation);
}

// Leaves a file where a socket was, as a killed holder does.
void leave_dead_socket(const fs::path& path) {
  auto listener = os::LocalListener::listen_at(path);
  ASSERT_TRUE(listener.ok()) << listener.error();
  // The socket file is moved aside so it survives the listener being dropped on the next line.
  fs::rename(path, path.string() + ".aside");
  // Assigning an Error ends the listener; renaming the file back leaves a socket file with no one
  // listening.
  listener = Error{"gone"};
  fs::rename(path.string() + ".aside", path);
}

class ProfileFolderClaimTest : public ::testing::Test {
 protected:
  // Makes the runtime and temporary folders owner-only; the user runtime folder is left absent
  // unless a test makes it.
  ProfileFolderClaimTest() {
    for (const auto& folder : {places_.temporary_folder, *places_.runtime_folder}) {
      fs::create_directory(folder);
      fs::permissions(folder, fs::perms::owner_all);
    }
  }

  // A start whose flock() is `lock_call`, or the system's.
  FolderClaim claim(const fs::path& config_home, std::string_view argument = "",
                    std::chrono::milliseconds wait = handover_wait,
                    testing::FlockCall lock_call = nullptr) {
    testing::FlockStandIn stand_in(lock_call);
    return claim_profile_folder(config_home, places_, argument, diagnostics_, wait);
  }
  fs::path store() const { return config_home_ / application_identifier; }
  fs::path link() const { return store() / published_link_name; }
  std::string prefix() const {
    // Every private folder this store's holder makes begins with this prefix. value() needs the
    // store to exist already.
    return std::string(application_identifier) + "-" + os::folder_identity(store()).value() + "-";
  }
  // Hands `argument` over from a later start and says what the holder got.
  std::optional<std::string> hand_over(FolderClaim& first, const std::string& argument,
                                       const HolderPlaces& places) {
    // Starting the Holder first means it is accepting when the later start connects.
    Holder holder(*first.listener);
    FolderClaim later = claim_profile_folder(config_home_, places, argument, diagnostics_);
    holder.join();
    EXPECT_EQ(later.role, StartRole::handed_over);
    // A start that handed over keeps nothing: no lock, no listener, no link.
    EXPECT_FALSE(later.lock || later.listener || later.publication);
    return holder.argument;
  }

  // A short root: socket paths are limited to 107 bytes.
  testing::TempDir dir_{"/tmp"};
  // dir_ is declared first, so root_ and the paths below it are built from an existing directory.
  const fs::path root_ = dir_.root();
  const fs::path config_home_ = root_ / "config";
  HolderPlaces places_{.runtime_folder = root_ / "run",
                       .temporary_folder = root_ / "tmp",
                       .user_runtime_folder = root_ / "user"};
  std::ostringstream diagnostics_;
};

TEST_F(ProfileFolderClaimTest, TheFirstStartListensInAPrivateFolderThatItsLinkNames) {
  FolderClaim first = claim(config_home_);
  EXPECT_EQ(first.role, StartRole::first);
  EXPECT_TRUE(first.lock.has_value());
  ASSERT_TRUE(first.listener && first.publication);
  const fs::path socket = first.listener->path();
  // The socket sits one private folder below the runtime folder, not in it directly.
  EXPECT_EQ(socket.parent_path().parent_path(), *places_.runtime_folder);
  EXPECT_TRUE(socket.parent_path().filename().string().starts_with(prefix())) << socket;
  EXPECT_TRUE(os::check_private_folder(socket.parent_path()).ok());
  EXPECT_EQ(os::read_symbolic_link(link()).value(), socket);
  // The folder itself is the claim: no lock file.
  EXPECT_FALSE(fs::exists(store() / "instance.lock"));
  // A first start opens its window, so it has no exit status.
  EXPECT_EQ(exit_status_without_window(first.role), std::nullopt);
  EXPECT_EQ(diagnostics_.str(), "");
}

TEST_F(ProfileFolderClaimTest, ALaterStartFindsTheHolderWhateverItsRuntimeFolder) {
  FolderClaim first = claim(config_home_);
  ASSERT_TRUE(first.listener.has_value());
  const fs::path elsewhere = root_ / "elsewhere";
  fs::create_directory(elsewhere);
  // One round uses a different runtime folder and one uses none; both must still reach the holder
  // through the store's link.
  for (const auto& runtime : {std::optional<fs::path>(elsewhere), std::optional<fs::path>()}) {
    HolderPlaces places = places_;
    places.runtime_folder = runtime;
    const std::string argument = "velmora-browser://oauth/callback?code=1";
    EXPECT_EQ(hand_over(first, argument, places), argument);
  }
  EXPECT_EQ(diagnostics_.str(), "");
}

TEST_F(ProfileFolderClaimTest, AnyLengthOfProfileFolderPathWorks) {
  // No runtime folder, and a profile folder path far beyond a socket's 107 bytes.
  places_.runtime_folder.reset();
  fs::path long_home = root_;
  while (long_home.native().size() < 200) long_home /= std::string(40, 'd');
  FolderClaim first = claim_profile_folder(long_home, places_, "", diagnostics_);
  ASSERT_TRUE(first.listener.has_value()) << diagnostics_.str();
  // With no runtime folder, the socket's private folder goes under the temporary folder.
  EXPECT_EQ(first.listener->path().parent_path().parent_path(), places_.temporary_folder);
  Holder holder(*first.listener);
  FolderClaim later = claim_profile_folder(long_home, places_, "x", diagnostics_);
  holder.join();
  EXPECT_EQ(later.role, StartRole::handed_over);
  EXPECT_EQ(holder.argument, "x");
}

TEST_F(ProfileFolderClaimTest, AProfileFolderThatCannotHoldTheLinkPublishesInAUsersOwnFolder) {
  // As on a read-only mount: the link cannot be made in the profile folder.
  fs::create_directories(link());
  for (bool user_runtime : {false, true}) {
    SCOPED_TRACE(user_runtime ? "in the user's runtime folder" : "in the temporary folder");
    // In the second round the user runtime folder exists and, being private, takes the link in
    // place of the temporary folder's.
    if (user_runtime) {
      fs::create_directory(places_.user_runtime_folder);
      fs::permissions(places_.user_runtime_folder, fs::perms::owner_all);
    }
    FolderClaim first = claim(config_home_);
    ASSERT_TRUE(first.publication && first.publication->link()) << diagnostics_.str();
    const fs::path published = *first.publication->link();
    EXPECT_EQ(published.parent_path(),
              user_runtime ? places_.user_runtime_folder
                           : places_.temporary_folder / (std::string(application_identifier) + "-" +
                                                         std::to_string(os::effective_user_id())));
    EXPECT_TRUE(os::check_private_folder(published.parent_path()).ok());
    HolderPlaces other = places_;
    // The later start has no runtime folder and must still find the published link.
    other.runtime_folder.reset();
    EXPECT_EQ(hand_over(first, "y", other), "y");
    release_profile_folder(first);
    // The link in the fallback place is removed on release.
    EXPECT_FALSE(fs::exists(fs::symlink_status(published)));
  }
  // The directory blocking the store's link is left as it was.
  EXPECT_TRUE(fs::is_directory(link()));
  EXPECT_EQ(diagnostics_.str(), "");
}

TEST_F(ProfileFolderClaimTest, OnlyTheHolderTidiesAndOnlyWhatIsItsOwn) {
  fs::create_directories(store());
  // What a killed holder left: its private folder with a dead socket, and
  // the link to it.
  const fs::path dead = os::make_private_folder(*places_.runtime_folder, prefix()).value();
  leave_dead_socket(dead / private_socket_name);
  ASSERT_TRUE(os::replace_symbolic_link(link(), dead / private_socket_name).ok());

  // A start that does not hold the folder leaves all of it.
  {
    // The test holds the folder lock itself, so the claim sees a holder that never answers and
    // gives up after 200ms.
    auto held = os::try_lock_folder(store());
    ASSERT_TRUE(held.lock.has_value());
    FolderClaim later = claim(config_home_, "x", 200ms);
    EXPECT_EQ(later.role, StartRole::folder_busy);
    EXPECT_TRUE(fs::is_socket(dead / private_socket_name));
    EXPECT_EQ(os::read_symbolic_link(link()).value(), dead / private_socket_name);
  }
  // The next holder removes it and publishes its own.
  {
    // The new holder removes the dead folder and points the link at its own socket.
    FolderClaim first = claim(config_home_);
    ASSERT_TRUE(first.listener.has_value());
    EXPECT_FALSE(fs::exists(dead));
    EXPECT_EQ(os::read_symbolic_link(link()).value(), first.listener->path());
  }

  // A link to a folder that is not a private one of this user, or to the
  // private folder of another profile folder's holder, is neither followed
  // nor tidied: the program behind it gets no argument.
  const fs::path open = root_ / (prefix() + "open");
  fs::create_directory(open);
  // others_exec makes this folder non-private, so its link is neither followed nor tidied.
  fs::permissions(open, fs::perms::owner_all | fs::perms::others_exec);
  // Private, but its name lacks this store's prefix.
  const fs::path other = os::make_private_folder(root_, "other-").value();
  for (const fs::path& folder : {open, other}) {
    SCOPED_TRACE(folder);
    auto stranger = os::LocalListener::listen_at(folder / private_socket_name);
    ASSERT_TRUE(stranger.ok()) << stranger.error();
    ASSERT_TRUE(os::replace_symbolic_link(link(), folder / private_socket_name).ok());
    {
      auto held = os::try_lock_folder(store());
      ASSERT_TRUE(held.lock.has_value());
      // The stranger listens longer than the claim's 300ms wait, so any message sent would reach
      // it.
      Holder holder(*stranger, 500ms);
      EXPECT_EQ(claim(config_home_, "secret", 300ms).role, StartRole::folder_busy);
      holder.join();
      EXPECT_EQ(holder.argument, std::nullopt);
    }
    {
      // The claim succeeds even though the link names a stranger; leaving the block releases it.
      FolderClaim first = claim(config_home_);
      EXPECT_EQ(first.role, StartRole::first);
    }
    // The listener's own file, moved aside and back, outlives it as a
    // stranger's socket would.
    fs::rename(folder / private_socket_name, root_ / "aside");
    stranger = Error{"gone"};
    fs::rename(root_ / "aside", folder / private_socket_name);
    // The stranger's socket file is still there after the claim and its release.
    EXPECT_TRUE(fs::is_socket(folder / private_socket_name));
  }
}

TEST_F(ProfileFolderClaimTest, TheSocketIsGoneBeforeTheClaimIsReleased) {
  for (bool explicitly : {true, false}) {
    SCOPED_TRACE(explicitly ? "released" : "destroyed");
    socket_there_at_release.reset();
    testing::FlockStandIn watching(watching_flock);
    // Held in an optional, so reset() runs the claim's destructor.
    std::optional<FolderClaim> first = claim(config_home_);
    ASSERT_TRUE(first->listener.has_value());
    watched_socket = first->listener->path();
    const fs::path published = link();
    if (explicitly) {
      release_profile_folder(*first);
      EXPECT_FALSE(first->lock || first->publication || first->listener);
    } else {
      first.reset();
    }
    // The socket was already gone when the lock was released, so a start that takes the lock never
    // finds its old socket.
    EXPECT_EQ(socket_there_at_release, false);
    EXPECT_FALSE(fs::exists(fs::symlink_status(published)));
    // The private folder holding the socket is gone too.
    EXPECT_FALSE(fs::exists(watched_socket.parent_path()));
    EXPECT_EQ(claim(config_home_, "", 300ms).role, StartRole::first);
  }
}

TEST_F(ProfileFolderClaimTest, OnNfsTheLockFileHoldsTheClaim) {
  FolderClaim first = claim(config_home_, "", handover_wait, nfs_flock);
  ASSERT_EQ(first.role, StartRole::first) << diagnostics_.str();
  // Under nfs_flock the folder cannot be locked, so the claim is held through instance.lock.
  EXPECT_TRUE(fs::exists(store() / "instance.lock"));
  Holder holder(*first.listener);
  FolderClaim later = claim(config_home_, "z", handover_wait, nfs_flock);
  holder.join();
  EXPECT_EQ(later.role, StartRole::handed_over);
  EXPECT_EQ(holder.argument, "z");
}

TEST_F(ProfileFolderClaimTest, AStartThatTakesOnlyTheLockFileHandsOverToTheLiveHolder) {
  enum class LockFile { kept, deleted, replaced };
  struct Case {
    const char* what;
    testing::FlockCall holder_lock;
    testing::FlockCall later_lock;
    LockFile lock_file;
    // A killed holder's link in the profile folder, and the live holder's
    // at the last place: every place must be tried.
    bool stale_link_first;
  };
  const Case cases[] = {
      {"NFS, the lock file deleted", nfs_flock, nfs_flock, LockFile::deleted, false},
      {"NFS, the lock file replaced", nfs_flock, nfs_flock, LockFile::replaced, false},
      {"NFS, the lock file deleted, a stale link first", nfs_flock, nfs_flock, LockFile::deleted,
       true},
      {"the later start's folder lock fails", nullptr, no_folder_lock_flock, LockFile::kept, false},
      {"the later start's folder lock fails, a stale link first", nullptr, no_folder_lock_flock,
       LockFile::kept, true},
      {"the holder on NFS, the later start's folder lock works", nfs_flock, nullptr, LockFile::kept,
       false},
      {"the folder held, a stale link first", nullptr, nullptr, LockFile::kept, true},
  };
  int count = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path home = root_ / ("case" + std::to_string(++count));
    const fs::path store = home / application_identifier;
    const fs::path lock_file = store / "instance.lock";
    FolderClaim first = claim(home, "", handover_wait, c.holder_lock);
    ASSERT_EQ(first.role, StartRole::first) << diagnostics_.str();
    ASSERT_TRUE(first.listener.has_value());
    // The lock file exists only when the holder's folder lock failed.
    EXPECT_EQ(fs::exists(lock_file), c.holder_lock == nfs_flock);
    // Removing or replacing the lock file lets a later start lock a new file; it must still find
    // and hand over to the live holder.
    if (c.lock_file == LockFile::deleted) fs::remove(lock_file);
    if (c.lock_file == LockFile::replaced) {
      std::ofstream(store / "new") << "";
      // The rename puts a different file at the lock file's path.
      fs::rename(store / "new", lock_file);
    }
    if (c.stale_link_first) {
      // A stale link in the store points at a dead socket, and the live holder's link goes at the
      // last place published_places gives, so the later start must try every place.
      const std::string identity = os::folder_identity(store).value();
      const std::string prefix = std::string(application_identifier) + "-" + identity + "-";
      const fs::path dead = os::make_private_folder(*places_.runtime_folder, prefix).value();
      leave_dead_socket(dead / private_socket_name);
      ASSERT_TRUE(
          os::replace_symbolic_link(store / published_link_name, dead / private_socket_name).ok());
      const fs::path last = published_places(store, identity, places_).back().link;
      // The last place's parent is made private so the link there is trusted by the claim.
      ASSERT_TRUE(os::ensure_private_folder(last.parent_path()).ok());
      ASSERT_TRUE(os::replace_symbolic_link(last, first.listener->path()).ok());
    }
    {
      Holder holder(*first.listener);
      FolderClaim later = claim(home, "arg", handover_wait, c.later_lock);
      holder.join();
      EXPECT_EQ(later.role, StartRole::handed_over);
      EXPECT_FALSE(later.lock || later.listener || later.publication);
      EXPECT_EQ(holder.argument, "arg");
    }
    // A holder that takes nothing still keeps the folder its own.
    FolderClaim unanswered = claim(home, "x", 300ms, c.later_lock);
    EXPECT_EQ(unanswered.role, StartRole::folder_busy);
    EXPECT_FALSE(unanswered.lock || unanswered.listener || unanswered.publication);
    // Once it has gone, the next start is the first.
    release_profile_folder(first);
    FolderClaim next = claim(home, "", 300ms, c.later_lock);
    EXPECT_EQ(next.role, StartRole::first);
  }
  // None of the cases may report a failure.
  EXPECT_EQ(diagnostics_.str().find("cannot"), std::string::npos) << diagnostics_.str();
}

TEST_F(ProfileFolderClaimTest, AFolderThatCanBeWrittenButNotReadIsClaimedThroughTheLockFile) {
  struct Case {
    const char* what;
    fs::perms mode;
    StartRole role;
    bool lock_file;       // whether the claim is the lock file
    bool link_in_folder;  // whether the link is published in the profile folder
  };
  // The modes are 0300, 0500 and 0100: write without read, read without write, and only search.
  const Case cases[] = {
      {"written and entered, not read (0300)", fs::perms::owner_write | fs::perms::owner_exec,
       StartRole::first, true, true},
      {"read and entered, not written (0500)", fs::perms::owner_read | fs::perms::owner_exec,
       StartRole::first, false, false},
      {"only entered (0100): nothing of the store can be written", fs::perms::owner_exec,
       StartRole::unguarded, false, false},
  };
  std::vector<fs::path> homes;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    homes.push_back(root_ / ("mode-" + std::to_string(i)));
    fs::create_directories(homes.back() / application_identifier);
  }
  testing::give_to_child(root_);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // Modes are set after give_to_child so they apply to the stores the child will use.
    fs::permissions(homes[i] / application_identifier, cases[i].mode);
  }
  // As root the bits would not count: the starts run as an unprivileged user.
  testing::expect_passes_in_child([&] {
    for (std::size_t i = 0; i < std::size(cases); ++i) {
      const Case& c = cases[i];
      SCOPED_TRACE(c.what);
      const fs::path store = homes[i] / application_identifier;
      std::ostringstream said;
      FolderClaim first = claim_profile_folder(homes[i], places_, "", said);
      EXPECT_EQ(first.role, c.role) << said.str();
      std::error_code unseen;
      // The error_code overload does not throw where the mode forbids a lookup.
      EXPECT_EQ(fs::exists(fs::symlink_status(store / "instance.lock", unseen)), c.lock_file);
      if (c.role == StartRole::unguarded) {
        EXPECT_FALSE(first.lock || first.listener || first.publication);
        const std::string line = said.str();
        EXPECT_TRUE(line.starts_with("the profile folder cannot be locked")) << line;
        EXPECT_NE(line.find("cannot open " + store.string()), std::string::npos) << line;
        // An unguarded start reports exactly one line.
        EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << line;
        continue;
      }
      EXPECT_EQ(said.str(), "");
      ASSERT_TRUE(first.listener && first.publication && first.publication->link());
      // The link is published in the store only when the store can be written.
      EXPECT_EQ(first.publication->link()->parent_path() == store, c.link_in_folder);
      Holder holder(*first.listener);
      FolderClaim later = claim_profile_folder(homes[i], places_, "arg", said);
      holder.join();
      EXPECT_EQ(later.role, StartRole::handed_over) << said.str();
      EXPECT_EQ(holder.argument, "arg");
    }
  });
  // Puts 0700 back on every store.
  for (const fs::path& home : homes) {
    fs::permissions(home / application_identifier, fs::perms::owner_all);
  }
}

TEST_F(ProfileFolderClaimTest, TheHolderRemovesEveryAbandonedPrivateFolderOfItsProfileFolder) {
  fs::create_directories(store());
  const fs::path runtime = *places_.runtime_folder;
  struct Leftover {
    std::string what;
    fs::path path;
    bool removed;
  };
  std::vector<Leftover> leftovers;
  auto dead_folder = [&](const fs::path& base, const std::string& name_prefix) {
    const fs::path folder = os::make_private_folder(base, name_prefix).value();
    leave_dead_socket(folder / private_socket_name);
    return folder;
  };
  // What holders killed before they published leave: no link names them.
  leftovers.push_back(
      {"a dead socket's folder in the runtime folder", dead_folder(runtime, prefix()), true});
  leftovers.push_back({"a dead socket's folder in the temporary folder",
                       dead_folder(places_.temporary_folder, prefix()), true});
  // A private folder with no socket is removed too.
  leftovers.push_back({"an empty folder, killed before it listened",
                       os::make_private_folder(runtime, prefix()).value(), true});
  // What stays.
  const fs::path live = os::make_private_folder(runtime, prefix()).value();
  // A live listener keeps its folder, even with the store's prefix.
  auto listening = os::LocalListener::listen_at(live / private_socket_name);
  ASSERT_TRUE(listening.ok()) << listening.error();
  leftovers.push_back({"a folder where a program listens", live, false});
  const fs::path open = runtime / (prefix() + "open");
  fs::create_directory(open);
  fs::permissions(open, fs::perms::owner_all | fs::perms::others_exec);
  leave_dead_socket(open / private_socket_name);
  leftovers.push_back({"a folder open to others", open, false});
  leftovers.push_back({"another profile folder's",
                       dead_folder(runtime, std::string(application_identifier) + "-0-0-"), false});
  const fs::path target = dead_folder(root_, "target-");
  // A link named with the prefix is not followed, so neither it nor its target is removed.
  fs::create_directory_symlink(target, runtime / (prefix() + "link"));
  leftovers.push_back({"a link to a private folder", runtime / (prefix() + "link"), false});
  leftovers.push_back({"the folder that link names", target, false});
  // Only as root can the test give a leftover folder to another user id; such a folder is left
  // alone.
  if (::geteuid() == 0) {
    const fs::path theirs = dead_folder(places_.temporary_folder, prefix());
    ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
    leftovers.push_back({"another user's", theirs, false});
  }

  FolderClaim first = claim(config_home_);
  ASSERT_EQ(first.role, StartRole::first) << diagnostics_.str();
  ASSERT_TRUE(first.listener.has_value());
  for (const Leftover& leftover : leftovers) {
    EXPECT_EQ(fs::exists(fs::symlink_status(leftover.path)), !leftover.removed) << leftover.what;
    // The link's entry is skipped; its target is checked as its own leftover.
    if (!leftover.removed && leftover.path.filename() != prefix() + "link") {
      EXPECT_TRUE(fs::is_socket(leftover.path / private_socket_name)) << leftover.what;
    }
  }
  // The live listener still answers after the holder tidied.
  EXPECT_TRUE(os::someone_listens_at(live / private_socket_name));
  EXPECT_TRUE(fs::is_socket(first.listener->path()));
  EXPECT_EQ(diagnostics_.str(), "");
}

TEST_F(ProfileFolderClaimTest, AHolderThatNeverAnswersEndsTheLaterStartWith101) {
  FolderClaim first = claim(config_home_);
  const auto started = std::chrono::steady_clock::now();
  FolderClaim later = claim(config_home_, "x", 300ms);
  // The 300ms wait ends the later start well within three seconds.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
  EXPECT_EQ(later.role, StartRole::folder_busy);
  // A busy folder ends the later start with 101.
  EXPECT_EQ(exit_status_without_window(later.role), 101);
  EXPECT_NE(diagnostics_.str().find("another program holds the profile folder " + store().string()),
            std::string::npos)
      << diagnostics_.str();
}

TEST_F(ProfileFolderClaimTest, DifferentFoldersAreIndependent) {
  FolderClaim one = claim(root_ / "one");
  // A second folder's claim does not wait on the first's holder.
  FolderClaim two = claim(root_ / "two", "", 300ms);
  EXPECT_EQ(one.role, StartRole::first);
  EXPECT_EQ(two.role, StartRole::first);
  ASSERT_TRUE(one.listener && two.listener);
  EXPECT_NE(one.listener->path(), two.listener->path());
}

TEST_F(ProfileFolderClaimTest, AFolderThatCannotBeClaimedEndsTheStartOrLeavesItUnguarded) {
  // No configuration folder: the start-up hook reports it, so nothing is said here.
  EXPECT_EQ(claim_profile_folder(std::nullopt, places_, "", diagnostics_).role,
            StartRole::unguarded);
  EXPECT_EQ(diagnostics_.str(), "");

  // A folder that cannot be made: the store cannot write either, so it runs.
  std::ofstream(root_ / "blocker") << "a file where a folder should be";
  // A file stands where the config folder should be, so the store cannot be made and the start
  // runs unguarded.
  FolderClaim blocked = claim(root_ / "blocker");
  EXPECT_EQ(blocked.role, StartRole::unguarded);
  EXPECT_FALSE(blocked.lock || blocked.listener || blocked.publication);
  EXPECT_EQ(exit_status_without_window(blocked.role), std::nullopt);
  // exchange empties the diagnostics so the next case is checked alone.
  std::string said = std::exchange(diagnostics_, {}).str();
  EXPECT_NE(said.find("cannot be locked"), std::string::npos) << said;
  EXPECT_NE(said.find("blocker"), std::string::npos) << said;
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;

  // A folder that is there but cannot be locked, as on NFS with a link
  // planted at the lock file's place: never unguarded.
  fs::create_directories(store());
  // A link at the lock file's place, with folder locks failing, leaves nothing the claim can lock.
  fs::create_symlink(root_ / "elsewhere", store() / "instance.lock");
  FolderClaim refused = claim(config_home_, "", handover_wait, nfs_flock);
  // A store that exists but cannot be locked ends the start, with 101, and is never left
  // unguarded.
  EXPECT_EQ(refused.role, StartRole::unclaimable);
  EXPECT_FALSE(refused.lock || refused.listener || refused.publication);
  EXPECT_EQ(exit_status_without_window(refused.role), 101);
  said = diagnostics_.str();
  EXPECT_TRUE(said.starts_with("cannot claim the profile folder: cannot lock " + store().string()))
      << said;
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  // The link's target was not created, so the claim did not open the lock file through the link.
  EXPECT_FALSE(fs::exists(root_ / "elsewhere"));
}

}  // namespace
}  // namespace velmora::app
