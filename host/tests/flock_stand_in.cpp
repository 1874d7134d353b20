#include "flock_stand_in.hpp"

#include <sys/file.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <utility>

namespace velmora::testing {
namespace {

FlockCall current_stand_in = nullptr;

}  // namespace

int system_flock(int fd, int operation) {
  // Goes to the kernel by syscall number, since calling flock() by name here would reach this
  // file's own definition.
  return static_cast<int>(::syscall(SYS_flock, fd, operation));
}

FlockStandIn::FlockStandIn(FlockCall stand_in)
    : previous_(std::exchange(current_stand_in, stand_in)) {}

FlockStandIn::~FlockStandIn() { current_stand_in = previous_; }

}  // namespace velmora::testing

// Every flock() of the executable, the layers' static libraries included.
extern "C" int flock(int fd, int operation) noexcept {
  using namespace velmora::testing;
  return current_stand_in != nullptr ? current_stand_in(fd, operation)
                                     : system_flock(fd, operation);
}
