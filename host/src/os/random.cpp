#include "os/random.hpp"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "os/unique_fd.hpp"

namespace velmora::os {
namespace {

std::string errno_text(int error) { return std::strerror(error); }

// Reads the whole span with getrandom(2). Returns 0 or the errno that stopped it.
int fill_with_getrandom(std::span<unsigned char> bytes) {
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got < 0) {
      // A signal may interrupt a wait for the pool's first seeding.
      if (errno == EINTR) continue;
      return errno;
    }
    filled += static_cast<std::size_t>(got);
  }
  return 0;
}

int fill_with_urandom(std::span<unsigned char> bytes) {
  const UniqueFd fd(::open("/dev/urandom", O_RDONLY | O_CLOEXEC));
  if (!fd) return errno;
  std::size_t filled = 0;
  int error = 0;
  while (filled < bytes.size()) {
    ssize_t got = ::read(fd.get(), bytes.data() + filled, bytes.size() - filled);
    if (got < 0) {
      if (errno == EINTR) continue;
      error = errno;
      break;
    }
    if (got == 0) {
      error = EIO;  // A random device never ends; treat it as broken.
      break;
    }
    filled += static_cast<std::size_t>(got);
  }
  return error;
}

}  // namespace

Result<void> fill_random(std::span<unsigned char> bytes) {
  int getrandom_error = fill_with_getrandom(bytes);
  if (getrandom_error == 0) return {};
  int urandom_error = fill_with_urandom(bytes);
  if (urandom_error == 0) return {};
  return Error{"getrandom: " + errno_text(getrandom_error) +
               "; /dev/urandom: " + errno_text(urandom_error)};
}

}  // namespace velmora::os
