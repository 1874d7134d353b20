/*
 * Closes any descriptor already held, then takes ownership of `fd`.
 */
#include "os/unique_fd.hpp"

#include <unistd.h>

namespace velmora::os {

void UniqueFd::reset(int fd) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
}

}  // namespace velmora::os
