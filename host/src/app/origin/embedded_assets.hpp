#pragma once

// The built page, compiled into the executable: every file of the page's
// build output under its path with a leading "/", Brotli-compressed, sorted
// by key. Defined in a source that the build generates (target
// velmora_assets).

#include <span>

#include "app/origin/embedded_asset.hpp"

namespace velmora::app {

extern const std::span<const EmbeddedAsset> EMBEDDED_ASSETS;

}  // namespace velmora::app
