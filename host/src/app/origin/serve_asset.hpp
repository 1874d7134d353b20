#pragma once

// The private origin's request handler over a table of Brotli-compressed
// page assets.

#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/origin/embedded_asset.hpp"

namespace velmora::app {

struct AssetResponse {
  int status = 200;
  std::string reason = "OK";
  std::string content_type;
  std::vector<std::pair<std::string, std::string>> headers;  // in sending order
  std::string body;
};

// Answers one request of the private origin `origin` (its text, without a
// trailing "/") for `url`. Writes the fallback line to `diagnostics`.
// Empty when not even the start page can be found.
std::optional<AssetResponse> serve_asset(std::span<const EmbeddedAsset> assets,
                                         std::string_view origin, std::string_view url,
                                         std::ostream& diagnostics);

}  // namespace velmora::app
