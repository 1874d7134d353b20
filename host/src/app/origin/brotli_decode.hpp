#pragma once

// Decompression of one Brotli stream held in memory.

#include <optional>
#include <string>
#include <string_view>

namespace velmora::app {

// The decompressed bytes of `compressed`, or nothing when it is not exactly
// one complete, valid Brotli stream.
std::optional<std::string> brotli_decompress(std::string_view compressed);

}  // namespace velmora::app
