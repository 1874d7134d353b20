#pragma once

#include <string>

#include "base/result.hpp"

namespace velmora::app {

// The per-run key: 16 random bytes from the kernel, Z85-encoded. Fails with
// the generator's error when no random bytes can be had.
Result<std::string> make_invoke_key();

}  // namespace velmora::app
