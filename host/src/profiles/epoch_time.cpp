/*
 * Turns wall-clock readings into decimal text through one 128-bit digit writer, clamping readings
 * before the epoch to zero.
 */
#include "profiles/epoch_time.hpp"

#include <algorithm>

namespace velmora::profiles {

std::string decimal_text(Uint128 value) {
  // 2^128 has 39 decimal digits.
  char digits[40];
  std::size_t count = 0;
  // The do-while writes one digit even for zero; digits come least significant first, then are
  // reversed.
  do {
    digits[count++] = static_cast<char>('0' + static_cast<int>(value % 10));
    value /= 10;
  } while (value != 0);
  std::reverse(digits, digits + count);
  return std::string(digits, count);
}

std::string epoch_seconds_text(os::WallTime time) {
  if (time.seconds < 0) return "0";
  return decimal_text(static_cast<Uint128>(time.seconds));
}

std::string epoch_nanoseconds_text(os::WallTime time) {
  if (time.seconds < 0) return "0";
  // For example, 2 seconds and 5 nanoseconds give 2000000005.
  const Uint128 count = static_cast<Uint128>(time.seconds) * 1'000'000'000u + time.nanoseconds;
  return decimal_text(count);
}

}  // namespace velmora::profiles
