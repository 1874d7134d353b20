#pragma once

#include <span>

#include "base/result.hpp"

namespace velmora::os {

// Fills `bytes` from the kernel's cryptographic random generator: getrandom(2)
// first, /dev/urandom when the system call is unavailable or fails. The error
// text names what failed and why.
Result<void> fill_random(std::span<unsigned char> bytes);

}  // namespace velmora::os
