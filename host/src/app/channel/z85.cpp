/*
 * Encodes bytes as Z85 text, turning each four bytes into five characters from an 85-character
 * alphabet.
 */
#include "app/channel/z85.hpp"

#include <cstdint>
#include <stdexcept>

namespace velmora::app {
namespace {

constexpr char alphabet[] =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";
static_assert(sizeof(alphabet) == 86);

}  // namespace

std::string z85_encode(std::span<const unsigned char> bytes) {
  // Z85 has no padding; callers choose their lengths, so another one is a bug.
  if (bytes.size() % 4 != 0) throw std::invalid_argument("z85_encode: length not a multiple of 4");
  std::string text;
  text.reserve(bytes.size() / 4 * 5);
  for (std::size_t i = 0; i < bytes.size(); i += 4) {
    std::uint32_t value = std::uint32_t{bytes[i]} << 24 | std::uint32_t{bytes[i + 1]} << 16 |
                          std::uint32_t{bytes[i + 2]} << 8 | std::uint32_t{bytes[i + 3]};
    char group[5];
    // Digits are filled from the right, each remainder by 85 being the next less significant
    // digit; value 86 = 1·85 + 1 gives the alphabet's first character three times, then its second
    // character twice.
    for (int digit = 4; digit >= 0; --digit) {
      group[digit] = alphabet[value % 85];
      value /= 85;
    }
    text.append(group, 5);
  }
  return text;
}

}  // namespace velmora::app
