#include "os/quit_signals.hpp"

#include <pthread.h>
#include <signal.h>

#include <array>

namespace velmora::os {
namespace {

constexpr std::array<int, 3> quit_signal_numbers = {SIGINT, SIGTERM, SIGHUP};

sigset_t quit_signal_set() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal_number : quit_signal_numbers) sigaddset(&set, signal_number);
  return set;
}

}  // namespace

std::span<const int> quit_signals() { return quit_signal_numbers; }

void block_quit_signals() {
  const sigset_t set = quit_signal_set();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void unblock_quit_signals() {
  const sigset_t set = quit_signal_set();
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

bool quit_signal_pending() {
  sigset_t pending;
  sigemptyset(&pending);
  if (sigpending(&pending) != 0) return false;
  for (int signal_number : quit_signal_numbers) {
    if (sigismember(&pending, signal_number) == 1) return true;
  }
  return false;
}

}  // namespace velmora::os
