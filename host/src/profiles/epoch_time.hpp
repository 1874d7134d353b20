#pragma once

// The decimal forms of a wall-clock reading that profile ids and created_at
// use. A reading before the Unix epoch counts as the epoch itself.

#include <string>

#include "os/wall_clock.hpp"

namespace velmora::profiles {

// An unsigned 128-bit count (a compiler extension that GCC and Clang share).
__extension__ typedef unsigned __int128 Uint128;

// Whole seconds since the epoch, in decimal.
std::string epoch_seconds_text(os::WallTime time);

// Nanoseconds since the epoch as an unsigned 128-bit count, in decimal. Far
// enough from now the count outgrows 64 bits; it is never cut down to them.
std::string epoch_nanoseconds_text(os::WallTime time);

// The decimal digits of `value`, without sign or leading zeros.
std::string decimal_text(Uint128 value);

}  // namespace velmora::profiles
