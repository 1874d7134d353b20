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

namespace velmora::app {

struct EmbeddedAsset {
  std::string_view key;   // path below the origin, with its leading "/"
  std::string_view data;  // Brotli-compressed bytes
};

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

// The content type for served bytes requested under `path`.
std::string asset_mime_type(std::string_view bytes, std::string_view path);

}  // namespace velmora::app
