/*
 * Keeps SIGINT, SIGTERM and SIGHUP blocked and reads them through a signalfd. block_quit_signals
 * blocks all three signals. The descriptor and quit_signal_pending cover only those whose
 * disposition is not SIG_IGN, rechecked on each call, so a signal ignored at start is never
 * reported. take_quit_signals drains the non-blocking descriptor until a read returns less than
 * one full record.
 */
#include "os/quit_signals.hpp"

#include <pthread.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "os/files.hpp"

namespace velmora::os {
namespace {

constexpr std::array<int, 3> quit_signal_numbers = {SIGINT, SIGTERM, SIGHUP};

bool ignored(int signal_number) {
  struct sigaction current {};
  // A failed sigaction query counts as not ignored, so that signal is still heeded.
  return sigaction(signal_number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

// The quit signals that the program heeds. Nothing in it changes their
// dispositions, so the ones ignored now were ignored at start.
sigset_t heeded_quit_signals() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal_number : quit_signal_numbers) {
    if (!ignored(signal_number)) sigaddset(&set, signal_number);
  }
  return set;
}

}  // namespace

void block_quit_signals() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal_number : quit_signal_numbers) sigaddset(&set, signal_number);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

Result<UniqueFd> open_quit_signal_descriptor() {
  const sigset_t set = heeded_quit_signals();
  UniqueFd descriptor(::signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC));
  if (!descriptor) return Error{os_error_text(errno)};
  return descriptor;
}

bool take_quit_signals(const UniqueFd& descriptor) {
  bool taken = false;
  signalfd_siginfo info{};
  // Each read takes one signalfd_siginfo record; a pending SIGINT and SIGTERM give two reads
  // before EAGAIN ends the loop.
  while (::read(descriptor.get(), &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
    taken = true;
  }
  return taken;
}

bool quit_signal_pending() {
  const sigset_t heeded = heeded_quit_signals();
  sigset_t pending;
  sigemptyset(&pending);
  if (sigpending(&pending) != 0) return false;
  for (int signal_number : quit_signal_numbers) {
    if (sigismember(&heeded, signal_number) == 1 && sigismember(&pending, signal_number) == 1) {
      return true;
    }
  }
  return false;
}

}  // namespace velmora::os
