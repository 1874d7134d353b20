#pragma once

#include <cstdint>

namespace velmora::os {

// A reading of the wall clock relative to the Unix epoch, as the kernel gives
// it: whole seconds (negative before the epoch) and the nanoseconds of that
// second, always in 0 .. 999999999.
struct WallTime {
  std::int64_t seconds = 0;
  std::uint32_t nanoseconds = 0;
};

// Reads CLOCK_REALTIME.
WallTime wall_clock_now();

}  // namespace velmora::os
