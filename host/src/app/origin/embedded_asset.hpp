#pragma once

#include <string_view>

namespace velmora::app {

// One entry of a compiled-in asset table.
struct EmbeddedAsset {
  std::string_view key;   // path below the origin, with its leading "/"
  std::string_view data;  // Brotli-compressed bytes
};

}  // namespace velmora::app
