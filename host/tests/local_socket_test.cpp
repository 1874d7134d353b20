/*
 * Tests the local stream socket: a listener bound to a path, and a client call that sends a
 * request and reads a reply of limited size before a deadline. A helper serves one connection on a
 * thread by polling accept and read, so client and server make progress together. The fixture
 * gives each test a short temporary folder and can leave a stale socket file there. Cases cover
 * file permissions, large transfers, silent and absent listeners, cancellation, stale files,
 * cleanup on destruction and overlong paths.
 */
#include "os/local_socket.hpp"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "temp_dir.hpp"

namespace velmora::os {
namespace {

using namespace std::chrono_literals;

// Turns a duration into a deadline counted from now on the steady clock.
Deadline in(std::chrono::milliseconds time) { return std::chrono::steady_clock::now() + time; }

// Serves one connection on a thread the way the main loop does, without
// ever blocking: reads `expected` bytes, then writes `reply` (when given)
// and closes.
class OneConnectionServer {
 public:
  OneConnectionServer(LocalListener& listener, std::size_t expected,
                      std::optional<std::string> reply)
      : thread_([&listener, expected, reply, this] {
          // One five-second budget covers both the accept and the reads. When it runs out, the
          // thread simply returns and the client sees its own failure.
          const auto until = in(5000ms);
          std::optional<LocalConnection> connection;
          while (!connection && std::chrono::steady_clock::now() < until) {
            auto accepted = listener.accept_connection();
            // The accept result is an error, an empty optional while no client waits, or a
            // connection.
            if (accepted.ok() && accepted->has_value()) connection = std::move(**accepted);
            std::this_thread::sleep_for(1ms);
          }
          if (!connection) return;
          char buffer[4096];
          while (received.size() < expected && std::chrono::steady_clock::now() < until) {
            auto read = connection->read_some(buffer);
            // A read of zero bytes means the peer closed. An empty optional means nothing has
            // arrived yet, so the loop sleeps and tries again.
            if (!read.ok() || (read->has_value() && **read == 0)) break;
            if (read->has_value())
              received.append(buffer, **read);
            else
              std::this_thread::sleep_for(1ms);
          }
          // Only one write_some is made and its result is ignored.
          if (reply) (void)connection->write_some(*reply);
        }) {}
  // Joining in the destructor stops the thread from outliving the listener and the references it
  // captured.
  ~OneConnectionServer() { join(); }
  void join() {
    if (thread_.joinable()) thread_.join();
  }
  // Declared before thread_, so it is constructed before the thread starts appending to it. Read
  // it only after join().
  std::string received;

 private:
  std::thread thread_;
};

class LocalSocketTest : public ::testing::Test {
 protected:
  // Leaves at the path the file of a listener that has gone, as a killed
  // program does: the listener's own file is moved aside while it goes.
  void leave_stale_socket() {
    {
      // The listener is destroyed at the end of this block. Its file is renamed away first so its
      // cleanup finds nothing at path_, and the file is put back afterwards.
      auto gone = LocalListener::listen_at(path_);
      ASSERT_TRUE(gone.ok()) << gone.error();
      std::filesystem::rename(path_, root_ / "aside");
    }
    std::filesystem::rename(root_ / "aside", path_);
    ASSERT_TRUE(std::filesystem::is_socket(path_));
  }

  // A short root: socket paths are limited to 107 bytes.
  testing::TempDir dir_{"/tmp"};
  const std::filesystem::path root_ = dir_.root();
  const std::filesystem::path path_ = root_ / "s.socket";
};

TEST_F(LocalSocketTest, RequestAndReplyTravelWholeAndTheFileIsTheOwners) {
  auto listener = LocalListener::listen_at(path_);
  ASSERT_TRUE(listener.ok()) << listener.error();
  // symlink_status reads the socket file itself, and only owner read and write may be set on it.
  EXPECT_EQ(std::filesystem::symlink_status(path_).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

  // Larger than a socket buffer, so that both sides must wait their turn.
  const std::string request(512 * 1024, 'r');
  // The server waits for the whole request before replying, while the client passes a reply limit
  // of one byte.
  OneConnectionServer server(*listener, request.size(), "ok");
  auto reply = exchange_with_local_listener(path_, request, 1, in(5000ms));
  // Join before reading server.received so the thread has finished writing it.
  server.join();
  ASSERT_TRUE(reply.ok()) << reply.error();
  EXPECT_EQ(*reply, "o");  // at most reply_limit bytes
  EXPECT_EQ(server.received, request);
}

TEST_F(LocalSocketTest, AListenerThatClosesUnansweredGivesAnEmptyReply) {
  auto listener = LocalListener::listen_at(path_);
  ASSERT_TRUE(listener.ok()) << listener.error();
  // Without a reply the server closes after three bytes, and the client takes that end of stream
  // as an empty reply, not an error.
  OneConnectionServer server(*listener, 3, std::nullopt);
  auto reply = exchange_with_local_listener(path_, "abc", 1, in(5000ms));
  server.join();
  ASSERT_TRUE(reply.ok()) << reply.error();
  EXPECT_EQ(*reply, "");
}

TEST_F(LocalSocketTest, AListenerThatNeverAnswersCostsNoMoreThanTheDeadline) {
  auto listener = LocalListener::listen_at(path_);
  ASSERT_TRUE(listener.ok()) << listener.error();
  const auto started = std::chrono::steady_clock::now();
  // Nobody accepts: the connection waits in the backlog.
  auto reply = exchange_with_local_listener(path_, "abc", 1, in(300ms));
  const auto took = std::chrono::steady_clock::now() - started;
  ASSERT_FALSE(reply.ok());
  EXPECT_NE(reply.error().find("timed out"), std::string::npos) << reply.error();
  // Close to the 300ms deadline and far below five seconds, with room left for scheduling.
  EXPECT_GE(took, 250ms);
  EXPECT_LT(took, 3000ms);
}

TEST_F(LocalSocketTest, AWaitStopsSoonAfterItIsAskedTo) {
  auto listener = LocalListener::listen_at(path_);
  ASSERT_TRUE(listener.ok()) << listener.error();
  const auto started = std::chrono::steady_clock::now();
  const auto stop_at = started + 200ms;
  // The stop callback is polled during the wait; once it returns true the call fails long before
  // its ten-second deadline.
  auto reply = exchange_with_local_listener(
      path_, "abc", 1, in(10000ms), [&] { return std::chrono::steady_clock::now() >= stop_at; });
  const auto took = std::chrono::steady_clock::now() - started;
  EXPECT_FALSE(reply.ok());
  EXPECT_GE(took, 200ms);
  EXPECT_LT(took, 2000ms);
}

TEST_F(LocalSocketTest, NobodyListeningFailsAtOnce) {
  // Both with no file at all and with a stale socket file, the call must fail quickly instead of
  // waiting for its deadline.
  for (bool stale : {false, true}) {
    if (stale) leave_stale_socket();
    const auto started = std::chrono::steady_clock::now();
    auto reply = exchange_with_local_listener(path_, "abc", 1, in(5000ms));
    EXPECT_FALSE(reply.ok()) << stale;
    EXPECT_LT(std::chrono::steady_clock::now() - started, 1000ms) << stale;
  }
}

// A missing path, a stale socket, a plain file and a path through a file all give false; a live
// listener gives true, even with a full backlog.
TEST_F(LocalSocketTest, OnlyTheKernelsNobodySaysThatNobodyListens) {
  EXPECT_FALSE(someone_listens_at(path_));  // nothing there
  leave_stale_socket();
  EXPECT_FALSE(someone_listens_at(path_));
  std::ofstream(root_ / "plain") << "x";
  EXPECT_FALSE(someone_listens_at(root_ / "plain"));
  EXPECT_FALSE(someone_listens_at(root_ / "plain" / "s.socket"));

  auto listener = LocalListener::listen_at(path_);
  ASSERT_TRUE(listener.ok()) << listener.error();
  EXPECT_TRUE(someone_listens_at(path_));
  // The probe hangs up at once: what the listener accepts is a closed connection.
  auto accepted = listener->accept_connection();
  ASSERT_TRUE(accepted.ok() && accepted->has_value());
  char buffer[8];
  auto read = (*accepted)->read_some(buffer);
  ASSERT_TRUE(read.ok() && read->has_value());
  EXPECT_EQ(**read, 0u);

  // A listener whose backlog is full still listens.
  std::vector<UniqueFd> waiting;
  // Non-blocking connects queue in the backlog until the kernel refuses one with EAGAIN, and 200
  // tries must be enough to reach that point.
  for (int i = 0; i < 200; ++i) {
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // address was zero-filled and the path is far shorter than sun_path, so the copied name stays
    // NUL-terminated.
    std::memcpy(address.sun_path, path_.c_str(), path_.native().size());
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
      ASSERT_EQ(errno, EAGAIN);
      break;
    }
    waiting.push_back(std::move(fd));
  }
  ASSERT_LT(waiting.size(), 200u) << "the backlog never filled";
  EXPECT_TRUE(someone_listens_at(path_));
}

TEST_F(LocalSocketTest, AStaleSocketFileIsReplacedButNoOtherFile) {
  // A socket file that nobody listens on is replaced, and the new listener serves normally.
  leave_stale_socket();
  auto listener = LocalListener::listen_at(path_);
  ASSERT_TRUE(listener.ok()) << listener.error();
  OneConnectionServer server(*listener, 1, "k");
  auto reply = exchange_with_local_listener(path_, "x", 1, in(5000ms));
  server.join();
  ASSERT_TRUE(reply.ok()) << reply.error();
  EXPECT_EQ(*reply, "k");

  const auto file = root_ / "plain";
  std::ofstream(file) << "somebody's data";
  // A regular file at the path is refused and left as it was.
  auto refused = LocalListener::listen_at(file);
  ASSERT_FALSE(refused.ok());
  EXPECT_TRUE(std::filesystem::is_regular_file(file));
}

TEST_F(LocalSocketTest, TheListenerRemovesItsFileWhenItGoes) {
  {
    auto listener = LocalListener::listen_at(path_);
    ASSERT_TRUE(listener.ok()) << listener.error();
    // The file must still exist after the move. Once both objects are gone at the end of the
    // block, it must be removed.
    LocalListener moved = std::move(*listener);
    EXPECT_TRUE(std::filesystem::exists(path_));
  }
  EXPECT_FALSE(std::filesystem::exists(path_));
}

TEST_F(LocalSocketTest, ATooLongPathFailsWithAClearText) {
  // The file name alone is local_socket_path_limit characters, so the full path is too long. Both
  // calls must report that in text, and no file is created.
  const auto long_path = root_ / std::string(local_socket_path_limit, 'x');
  auto listener = LocalListener::listen_at(long_path);
  ASSERT_FALSE(listener.ok());
  EXPECT_NE(listener.error().find("longer than 107"), std::string::npos) << listener.error();
  auto reply = exchange_with_local_listener(long_path, "x", 1, in(100ms));
  ASSERT_FALSE(reply.ok());
  EXPECT_NE(reply.error().find("longer than 107"), std::string::npos) << reply.error();
  EXPECT_FALSE(std::filesystem::exists(long_path));
}

}  // namespace
}  // namespace velmora::os
