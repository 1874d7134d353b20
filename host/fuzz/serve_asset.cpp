// Feeds arbitrary request URLs to the asset handler over a small table and
// arbitrary bytes to the content-type rule. With a start page in the table
// every request must be answered, with exactly the two headers, and a body
// that is well-formed UTF-8 whenever a page was served.

#include "app/origin/serve_asset.hpp"

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "../tests/brotli_compress.hpp"
#include "app/origin/mime_type.hpp"
#include "base/utf8.hpp"

namespace {

using velmora::app::EmbeddedAsset;

using velmora::test_support::compress_brotli;

struct Table {
  std::vector<std::string> stored;
  std::vector<EmbeddedAsset> assets;

  Table() {
    const std::pair<std::string_view, std::string_view> entries[] = {
        {"/index.html", "<!doctype html><html><body>start</body></html>"},
        {"/assets/app.js", "export const a = 1;"},
        {"/logo.png", "\x89PNG\r\n\x1A\n"},
        {"/docs/index.html", "<p>docs \xE9</p>"},
    };
    stored.reserve(std::size(entries) + 1);
    for (const auto& [key, text] : entries) {
      stored.push_back(compress_brotli(text));
      assets.push_back({key, stored.back()});
    }
    stored.push_back("\x1B\xFF damaged");
    assets.push_back({"/damaged.js", stored.back()});
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Table table;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::ostringstream diagnostics;
  const auto response =
      velmora::app::serve_asset(table.assets, "velmora://app.localhost", input, diagnostics);
  if (!response || response->headers.size() != 2 || response->body.empty()) std::abort();
  if (response->headers[0].second != response->content_type) std::abort();
  if (response->content_type == "text/html" && response->body.starts_with('<') &&
      velmora::utf8_lossy(response->body) != response->body) {
    std::abort();
  }
  if (velmora::app::asset_mime_type(input, input).empty()) std::abort();
  const std::string text = velmora::utf8_lossy(input);
  if (velmora::utf8_lossy(text) != text) std::abort();
  return 0;
}
