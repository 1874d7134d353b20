#pragma once

#include <span>
#include <string>

namespace velmora::app {

// The Z85 text of `bytes` (ZeroMQ RFC 32): each group of four bytes, read as a
// big-endian number, becomes five characters, most significant digit first.
// The length of `bytes` must be a multiple of 4.
std::string z85_encode(std::span<const unsigned char> bytes);

}  // namespace velmora::app
