#include "app/origin/serve_asset.hpp"

#include <ostream>

#include "app/origin/asset_path.hpp"
#include "app/origin/brotli_decode.hpp"
#include "app/origin/mime_type.hpp"
#include "base/utf8.hpp"

namespace velmora::app {

namespace {

struct FoundAsset {
  std::string_view key;
  std::string bytes;
};

// The entry named by `path`, decompressed anew; an entry that does not
// decompress counts as missing. Keys of drive or share paths never begin
// with "/" and so never name an entry, whatever the table holds.
std::optional<FoundAsset> look_up(std::span<const EmbeddedAsset> assets, std::string_view path) {
  const std::string key = asset_lookup_key(path);
  if (!key.starts_with('/')) return std::nullopt;
  for (const EmbeddedAsset& asset : assets) {
    if (asset.key != key) continue;
    std::optional<std::string> bytes = brotli_decompress(asset.data);
    if (!bytes) return std::nullopt;
    return FoundAsset{asset.key, std::move(*bytes)};
  }
  return std::nullopt;
}

}  // namespace

std::optional<AssetResponse> serve_asset(std::span<const EmbeddedAsset> assets,
                                         std::string_view origin, std::string_view url,
                                         std::ostream& diagnostics) {
  const std::string path = asset_request_path(origin, url);
  std::optional<FoundAsset> found = look_up(assets, path);
  if (!found) {
    diagnostics << "Asset `" << path << "` not found; fallback to " << path << ".html\n";
    found = look_up(assets, path + ".html");
    if (!found) found = look_up(assets, path + "/index.html");
    if (!found) found = look_up(assets, "index.html");
    if (!found) return std::nullopt;
  }

  AssetResponse response;
  response.body =
      found->key.ends_with(".html") ? utf8_lossy(found->bytes) : std::move(found->bytes);
  response.content_type = asset_mime_type(response.body, path);
  response.headers = {{"Content-Type", response.content_type},
                      {"Access-Control-Allow-Origin", std::string(origin)}};
  return response;
}

}  // namespace velmora::app
