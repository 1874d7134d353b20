/*
 * Wraps Unix stream sockets used between programs of one user. LocalListener binds a path, accepts
 * non-blocking connections and drops peers of other users, while exchange_with_local_listener is
 * the client side. Every socket is non-blocking, so each operation loops on EINTR and turns EAGAIN
 * either into "nothing yet" for the event loop or into a bounded poll through wait_for for the
 * client. socket_address checks the path length before either side reaches the kernel, and
 * same_user compares the peer's credentials with the effective user on both ends. The listener
 * owns its socket file and unlinks it when it is closed or moved over.
 */
#include "os/local_socket.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "os/files.hpp"

namespace velmora::os {
namespace {

Result<sockaddr_un> socket_address(const std::filesystem::path& path) {
  const std::string& text = path.native();
  // The test is "greater than", so a 107-byte path passes; sun_path has room for 108 bytes, and
  // the zeroed address keeps the last byte as the terminator.
  if (text.size() > local_socket_path_limit) {
    return Error{"the socket path is " + std::to_string(text.size()) + " bytes long, longer than " +
                 std::to_string(local_socket_path_limit) + ": " + text};
  }
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, text.data(), text.size());
  return address;
}

bool same_user(int fd) {
  ucred credentials{};
  socklen_t length = sizeof credentials;
  // A failed credentials query counts as another user, so such a peer is refused.
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) return false;
  return credentials.uid == ::geteuid();
}

// How often a wait asks whether to stop.
constexpr std::chrono::milliseconds stop_check_interval{100};

// Waits until `fd` is ready for `events`; false when the deadline passes or
// `stop` says so first.
bool wait_for(int fd, short events, Deadline deadline, const std::function<bool()>& stop) {
  for (;;) {
    if (stop && stop()) return false;
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd entry{fd, events, 0};
    // Polling in slices of at most 100 ms lets stop be asked again between them; with 350 ms left,
    // the waits run 100, 100, 100 and then 50.
    const auto slice = std::min(left, stop_check_interval);
    const int ready = ::poll(&entry, 1, static_cast<int>(slice.count()));
    if (ready > 0) return true;  // errors and hang-ups show in the next call
    // A timed-out slice (0) and EINTR both loop back to recheck stop and the time left.
    if (ready < 0 && errno != EINTR) return false;
  }
}

}  // namespace

Result<std::optional<std::size_t>> LocalConnection::read_some(std::span<char> buffer) {
  for (;;) {
    const ssize_t got = ::recv(fd_.get(), buffer.data(), buffer.size(), 0);
    if (got >= 0) return std::optional<std::size_t>(static_cast<std::size_t>(got));
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return std::optional<std::size_t>();
    return Error{"cannot read from a local connection: " + os_error_text(errno)};
  }
}

Result<std::optional<std::size_t>> LocalConnection::write_some(std::string_view bytes) {
  for (;;) {
    const ssize_t sent = ::send(fd_.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent >= 0) return std::optional<std::size_t>(static_cast<std::size_t>(sent));
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return std::optional<std::size_t>();
    return Error{"cannot write to a local connection: " + os_error_text(errno)};
  }
}

Result<LocalListener> LocalListener::listen_at(const std::filesystem::path& path) {
  auto address = socket_address(path);
  if (!address) return Error{address.error()};

  // Only a socket is replaced; anything else at the path is somebody's file.
  struct stat status {};
  // lstat rather than stat, so a link at the path is itself refused as "not a socket" instead of
  // its target being judged.
  if (::lstat(path.c_str(), &status) == 0) {
    if (!S_ISSOCK(status.st_mode)) {
      return Error{"cannot listen at " + path.string() +
                   ": something other than a socket is there"};
    }
    // ENOENT here means the file vanished between lstat and unlink, which leaves the path free
    // anyway.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
      return path_error("cannot replace the old socket", path, errno);
    }
  } else if (errno != ENOENT) {
    return path_error("cannot listen at", path, errno);
  }

  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (fd.get() < 0) return path_error("cannot make a socket for", path, errno);
  if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0) {
    return path_error("cannot bind a socket to", path, errno);
  }
  // Nobody can connect before listen(), so the mode is right before anyone
  // could try.
  if (::chmod(path.c_str(), 0600) != 0 || ::listen(fd.get(), 16) != 0) {
    // errno is saved first because the unlink below may overwrite it.
    const int error = errno;
    ::unlink(path.c_str());
    return path_error("cannot listen at", path, error);
  }
  return LocalListener(std::move(fd), path);
}

LocalListener::LocalListener(LocalListener&& other) noexcept
    : fd_(std::move(other.fd_)), path_(std::move(other.path_)) {}

LocalListener& LocalListener::operator=(LocalListener&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = std::move(other.fd_);
    path_ = std::move(other.path_);
  }
  return *this;
}

LocalListener::~LocalListener() { close(); }

void LocalListener::close() {
  if (!fd_) return;
  // The file goes first, while the caller still holds the lock that makes
  // the path this program's.
  ::unlink(path_.c_str());
  fd_.reset();
}

Result<std::optional<LocalConnection>> LocalListener::accept_connection() {
  for (;;) {
    UniqueFd fd(::accept4(fd_.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
    if (!fd) {
      // ECONNABORTED is a peer that gave up while still queued, so the next one is tried.
      if (errno == EINTR || errno == ECONNABORTED) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) return std::optional<LocalConnection>();
      return path_error("cannot accept a connection at", path_, errno);
    }
    // A peer of another user is closed when fd goes out of scope here, and the loop moves on to
    // the next waiting connection.
    if (same_user(fd.get())) {
      return std::optional<LocalConnection>(LocalConnection(std::move(fd)));
    }
  }
}

bool someone_listens_at(const std::filesystem::path& path) {
  auto address = socket_address(path);
  // No program can listen at a path longer than the kernel takes.
  if (!address) return false;
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  // Without a socket nothing can be learned, so this counts as a listener, like every failure
  // except the three below.
  if (!fd) return true;
  for (;;) {
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) == 0) {
      return true;
    }
    if (errno == EINTR) continue;
    // ECONNREFUSED is a socket file that nobody listens on; ENOENT and ENOTDIR mean no such path.
    // EAGAIN from a full backlog counts as a listener.
    return errno != ECONNREFUSED && errno != ENOENT && errno != ENOTDIR;
  }
}

Result<std::string> exchange_with_local_listener(const std::filesystem::path& path,
                                                 std::string_view request, std::size_t reply_limit,
                                                 Deadline deadline,
                                                 const std::function<bool()>& stop) {
  auto address = socket_address(path);
  if (!address) return Error{address.error()};
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (fd.get() < 0) return path_error("cannot make a socket for", path, errno);
  auto gave_up = [&](std::string_view doing) {
    return Error{"timed out or stopped " + std::string(doing) + " " + path.string()};
  };

  int connected =
      ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address);
  // A non-blocking connect may report EINPROGRESS; its outcome is then read from SO_ERROR once the
  // socket becomes writable.
  if (connected != 0 && errno == EINPROGRESS) {
    if (!wait_for(fd.get(), POLLOUT, deadline, stop)) return gave_up("connecting to");
    int error = 0;
    socklen_t length = sizeof error;
    ::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &error, &length);
    // Setting errno lets the common failure below report the real connect error.
    errno = error;
    connected = error == 0 ? 0 : -1;
  }
  if (connected != 0) return path_error("cannot connect to", path, errno);
  // The request may hold secrets, such as a sign-in's code.
  if (!same_user(fd.get())) {
    return Error{"the socket " + path.string() + " belongs to another user"};
  }

  // A partial send trims off what went out: 10000 bytes sent as 8192 and then 1808 take two
  // rounds, with a wait between them if the buffer fills.
  while (!request.empty()) {
    const ssize_t sent = ::send(fd.get(), request.data(), request.size(), MSG_NOSIGNAL);
    if (sent >= 0) {
      request.remove_prefix(static_cast<std::size_t>(sent));
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      if (!wait_for(fd.get(), POLLOUT, deadline, stop)) return gave_up("writing to");
    } else if (errno != EINTR) {
      return path_error("cannot write to", path, errno);
    }
  }

  std::string reply;
  char buffer[256];
  // The reply is cut at reply_limit even if more would come: with a limit of 300, the reads ask
  // for 256 bytes and then at most 44.
  while (reply.size() < reply_limit) {
    const std::size_t wanted = std::min(sizeof buffer, reply_limit - reply.size());
    const ssize_t got = ::recv(fd.get(), buffer, wanted, 0);
    if (got > 0) {
      reply.append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0) {
      // 0 is the listener closing the connection, the normal end of a reply.
      break;
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      if (!wait_for(fd.get(), POLLIN, deadline, stop)) return gave_up("reading from");
    } else if (errno != EINTR) {
      return path_error("cannot read from", path, errno);
    }
  }
  return reply;
}

}  // namespace velmora::os
