#include "os/child_processes.hpp"

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace velmora::os {
namespace {

// The parent's id from /proc/<pid>/stat, or -1 when it cannot be read. The
// command name in the second field may hold spaces and parentheses, so the
// fields are counted from its last closing parenthesis.
long parent_of(const std::filesystem::path& process_folder) {
  std::ifstream file(process_folder / "stat");
  std::string line;
  if (!std::getline(file, line)) return -1;
  const auto name_end = line.rfind(')');
  if (name_end == std::string::npos) return -1;
  char state = 0;
  long parent = -1;
  if (std::sscanf(line.c_str() + name_end + 1, " %c %ld", &state, &parent) != 2) return -1;
  return parent;
}

std::vector<long> child_ids() {
  std::vector<long> children;
  const long self = static_cast<long>(::getpid());
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || !std::isdigit(static_cast<unsigned char>(name.front()))) continue;
    if (parent_of(entry.path()) == self) children.push_back(std::stol(name));
  }
  return children;
}

}  // namespace

ChildProcesses ChildProcesses::running_now() {
  ChildProcesses children;
  for (long id : child_ids()) {
    // A process descriptor stays valid after the child has been reaped by
    // whoever waits for it, and never names a later process with its id.
    const long handle = ::syscall(SYS_pidfd_open, static_cast<pid_t>(id), 0U);
    if (handle >= 0) {
      children.handles_.emplace_back(static_cast<int>(handle));
    } else if (errno != ESRCH) {
      ++children.unwatched_;
    }
  }
  return children;
}

bool ChildProcesses::all_ended() const {
  if (unwatched_ != 0) return false;
  for (const UniqueFd& handle : handles_) {
    // A process descriptor turns readable when its process has ended.
    pollfd watched{.fd = handle.get(), .events = POLLIN, .revents = 0};
    if (::poll(&watched, 1, 0) != 1) return false;
  }
  return true;
}

}  // namespace velmora::os
