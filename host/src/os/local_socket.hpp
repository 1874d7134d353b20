#pragma once

// Unix stream sockets between programs of one user on one machine: a
// listener that the main loop can watch without ever waiting on it, and a
// bounded request-and-reply exchange for the other side.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "base/result.hpp"
#include "os/unique_fd.hpp"

namespace velmora::os {

using Deadline = std::chrono::steady_clock::time_point;

// The longest socket path the kernel takes, in bytes.
inline constexpr std::size_t local_socket_path_limit = 107;

// One accepted connection, non-blocking; closed when this goes.
class LocalConnection {
 public:
  int fd() const { return fd_.get(); }

  // Reads what has arrived: the number of bytes read, 0 once the other side
  // has closed, nothing when no byte is there yet.
  Result<std::optional<std::size_t>> read_some(std::span<char> buffer);
  // Writes what fits now: the number of bytes written, nothing when none
  // fits. A closed other side is an error, never a SIGPIPE.
  Result<std::optional<std::size_t>> write_some(std::string_view bytes);

 private:
  friend class LocalListener;
  explicit LocalConnection(UniqueFd fd) : fd_(std::move(fd)) {}

  UniqueFd fd_;
};

// A listening socket at a path, non-blocking; when it goes, it stops
// listening and removes its socket file.
class LocalListener {
 public:
  // Listens at `path`, replacing a socket file that a program which has
  // gone left behind; call it only while holding the lock that says who may
  // listen there. The file's mode is 0600 before the socket listens, and
  // every peer's user is checked again when it is accepted.
  static Result<LocalListener> listen_at(const std::filesystem::path& path);

  LocalListener(LocalListener&& other) noexcept;
  LocalListener& operator=(LocalListener&& other) noexcept;
  LocalListener(const LocalListener&) = delete;
  LocalListener& operator=(const LocalListener&) = delete;
  ~LocalListener();

  int fd() const { return fd_.get(); }
  const std::filesystem::path& path() const { return path_; }

  // Takes one waiting connection; nothing when none waits. Connections of
  // other users are closed and passed over.
  Result<std::optional<LocalConnection>> accept_connection();

 private:
  LocalListener(UniqueFd fd, std::filesystem::path path)
      : fd_(std::move(fd)), path_(std::move(path)) {}
  void close();

  UniqueFd fd_;
  std::filesystem::path path_;
};

// Whether a program listens at `path`, found by connecting and hanging up at
// once. Only the kernel's word that nobody does (nothing there, or a socket
// file that no program listens on any more) makes it false; a listener that
// cannot take the connection now, or any other failure, counts as one.
bool someone_listens_at(const std::filesystem::path& path);

// Connects to the listener at `path`, which must belong to this user, sends
// the whole request and reads the reply until the listener closes the
// connection or `reply_limit` bytes have come. Never waits past `deadline`,
// and gives up within a tenth of a second once `stop` says so; fails when
// nobody listens, the connection breaks, the deadline passes or it stopped.
Result<std::string> exchange_with_local_listener(const std::filesystem::path& path,
                                                 std::string_view request, std::size_t reply_limit,
                                                 Deadline deadline,
                                                 const std::function<bool()>& stop = {});

}  // namespace velmora::os
