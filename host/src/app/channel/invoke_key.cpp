/*
 * Draws 16 random bytes and returns them as 20 Z85 characters; sixteen is a multiple of four, so
 * z85_encode's length check never throws.
 */
#include "app/channel/invoke_key.hpp"

#include <array>

#include "app/channel/z85.hpp"
#include "os/random.hpp"

namespace velmora::app {

Result<std::string> make_invoke_key() {
  std::array<unsigned char, 16> bytes{};
  Result<void> filled = os::fill_random(bytes);
  if (!filled) return Error{"failed to generate invoke key: " + filled.error()};
  return z85_encode(bytes);
}

}  // namespace velmora::app
