#pragma once

// Brotli compression for asset tables made in tests, fuzz targets and
// benchmarks, the way the build compresses the embedded page.

#include <brotli/encode.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace velmora::test_support {

inline std::string compress_brotli(std::string_view text) {
  std::string out(BrotliEncoderMaxCompressedSize(text.size()) + 16, '\0');
  std::size_t size = out.size();
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                             text.size(), reinterpret_cast<const std::uint8_t*>(text.data()), &size,
                             reinterpret_cast<std::uint8_t*>(out.data()))) {
    return {};
  }
  out.resize(size);
  return out;
}

}  // namespace velmora::test_support
