#pragma once

// flock() as a file system with other rules answers it (NFS, a kernel out of
// locks). The code under test calls flock() by name, and a test executable
// that uses this header takes every such call: flock_stand_in.cpp defines
// flock() itself, and the linker prefers the executable's definition to the
// C library's. Without a stand-in, the call goes to the system's.

namespace velmora::testing {

using FlockCall = int (*)(int fd, int operation);

// The system's flock(), for a stand-in to pass a call on to.
int system_flock(int fd, int operation);

// Puts `stand_in` in the system's place while this lives; nullptr keeps the
// system's.
class FlockStandIn {
 public:
  explicit FlockStandIn(FlockCall stand_in);
  ~FlockStandIn();
  FlockStandIn(const FlockStandIn&) = delete;
  FlockStandIn& operator=(const FlockStandIn&) = delete;

 private:
  FlockCall previous_;
};

}  // namespace velmora::testing
