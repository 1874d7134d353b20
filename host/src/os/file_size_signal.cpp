/*
 * Sets SIGXFSZ to be ignored for the whole process, so that oversized writes fail instead.
 */
#include "os/file_size_signal.hpp"

#include <signal.h>

namespace velmora::os {

void ignore_file_size_signal() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGXFSZ, &ignore, nullptr);
}

}  // namespace velmora::os
