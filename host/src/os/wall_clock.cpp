#include "os/wall_clock.hpp"

#include <time.h>

namespace velmora::os {

WallTime wall_clock_now() {
  timespec now{};
  // CLOCK_REALTIME is always available; a failure would leave the epoch.
  clock_gettime(CLOCK_REALTIME, &now);
  return WallTime{static_cast<std::int64_t>(now.tv_sec), static_cast<std::uint32_t>(now.tv_nsec)};
}

}  // namespace velmora::os
