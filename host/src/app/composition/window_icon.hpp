#pragma once

// The default window icon: 32 by 32 pixels, four bytes per pixel (red,
// green, blue, straight alpha), rows from top to bottom. Generated from
// host/icons/32x32.rgba into the same source as the page assets (target
// velmora_assets).

#include <span>

namespace velmora::app {

inline constexpr int window_icon_size = 32;

extern const std::span<const unsigned char, 4096> WINDOW_ICON_RGBA;

}  // namespace velmora::app
