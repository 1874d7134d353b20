#include "app/origin/serve_asset.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <sstream>
#include <string>
#include <vector>

#include "app/origin/asset_path.hpp"
#include "app/origin/brotli_decode.hpp"
#include "brotli_compress.hpp"

namespace velmora::app {
namespace {

constexpr std::string_view origin = "velmora://app.localhost";

const std::string start_page =
    "<!DOCTYPE html>\n<html lang=\"pt-BR\"><head><title>Velmora Zanth Browser</title></head>"
    "<body><div id=\"root\"></div></body></html>\n";
const std::string script = "const a = 1;\nexport { a };\n";
const std::string stylesheet = "body{margin:0}\n";
const std::string png = std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16) + "pixels";
const std::string docs_page = "<html><body>docs</body></html>";

std::string brotli(std::string_view text) {
  std::string compressed = test_support::compress_brotli(text);
  EXPECT_FALSE(compressed.empty());
  return compressed;
}

// A small asset table of the embedded page's shape, plus entries that show
// the corner cases: a damaged entry, a directory start page, entries whose
// keys a drive or share path would reach if its prefix were dropped, and
// page and binary entries with ill-formed UTF-8.
class ServeAssetTest : public ::testing::Test {
 protected:
  void add(std::string_view key, std::string_view data, bool compress = true) {
    const std::string& stored = storage_.emplace_back(compress ? brotli(data) : std::string(data));
    table_.push_back({key, stored});
  }

  void SetUp() override {
    add("/index.html", start_page);
    add("/assets/index-CTx3Vrle.js", script);
    add("/assets/index-DaGG-U8G.css", stylesheet);
    add("/logo.png", png);
    add("/docs/index.html", docs_page);
    add("/broken.js", "not a brotli stream at all", false);
    add("/server/share/secret.txt", "secret");
    add("/C:/secret.txt", "secret");
    add("/C:secret.txt", "secret");
    add("/latin1.html", "<p>caf\xE9</p>");
    add("/latin1.bin", "caf\xE9");
  }

  std::optional<AssetResponse> serve(std::string_view url) {
    diagnostics_.str("");
    return serve_asset(table_, origin, url, diagnostics_);
  }

  std::deque<std::string> storage_;
  std::vector<EmbeddedAsset> table_;
  std::ostringstream diagnostics_;
};

std::string miss_line(std::string_view path) {
  return "Asset `" + std::string(path) + "` not found; fallback to " + std::string(path) +
         ".html\n";
}

struct ServeCase {
  std::string url;
  std::string body;
  std::string content_type;
  std::string missed_path;  // empty when the first lookup finds the entry
};

TEST_F(ServeAssetTest, ServesEntriesAndFallbacks) {
  const std::vector<ServeCase> cases = {
      // The root, with and without its "/", is the start page, found at once.
      {"velmora://app.localhost/", start_page, "text/html", ""},
      {"velmora://app.localhost", start_page, "text/html", ""},
      {"velmora://app.localhost/index.html", start_page, "text/html", ""},
      // Query and fragment are ignored, whichever comes first.
      {"velmora://app.localhost/index.html?x=1#frag", start_page, "text/html", ""},
      {"velmora://app.localhost/logo.png#a?b", png, "image/png", ""},
      {"velmora://app.localhost/?/logo.png", start_page, "text/html", ""},
      // Types by extension for texts, by signature for the image.
      {"velmora://app.localhost/assets/index-CTx3Vrle.js", script, "text/javascript", ""},
      {"velmora://app.localhost/assets/index-DaGG-U8G.css", stylesheet, "text/css", ""},
      {"velmora://app.localhost/logo.png", png, "image/png", ""},
      // One trailing "/" goes; repeated and "." components and backslashes
      // collapse onto the same key.
      {"velmora://app.localhost/logo.png/", png, "image/png", ""},
      {"velmora://app.localhost/assets//index-CTx3Vrle.js", script, "text/javascript", ""},
      {"velmora://app.localhost/assets/./index-CTx3Vrle.js", script, "text/javascript", ""},
      {"velmora://app.localhost/assets\\index-CTx3Vrle.js", script, "text/javascript", ""},
      {"velmora://app.localhost//logo.png", png, "image/png", ""},
      // Percent escapes, in either letter case, and an escaped backslash.
      {"velmora://app.localhost/%6c%6F%67o.png", png, "image/png", ""},
      {"velmora://app.localhost/assets%5Cindex-CTx3Vrle.js", script, "text/javascript", ""},
      {"velmora://app.localhost/assets%2findex-CTx3Vrle.js", script, "text/javascript", ""},
      // Misses: the line names the path; the fallbacks apply in order.
      {"velmora://app.localhost/index", start_page, "text/html", "index"},
      {"velmora://app.localhost/assets/", start_page, "text/html", "assets"},
      {"velmora://app.localhost/docs", docs_page, "text/html", "docs"},
      {"velmora://app.localhost/nothing/here.js", start_page, "text/html", "nothing/here.js"},
      {"velmora://app.localhost/Logo.png", start_page, "text/html", "Logo.png"},
      {"velmora://app.localhost/missing.svg", start_page, "image/svg+xml", "missing.svg"},
      {"velmora://app.localhost/a/../logo.png", start_page, "text/html", "a/../logo.png"},
      // Ill-formed escapes stay as written; ill-formed UTF-8 becomes U+FFFD.
      {"velmora://app.localhost/%zz%4", start_page, "text/html", "%zz%4"},
      {"velmora://app.localhost/%FFx", start_page, "text/html", "\xEF\xBF\xBDx"},
      // The first character goes even when it is not a "/".
      {"velmora://app.localhostXlogo.png", png, "image/png", ""},
      {"velmora://app.localhost%C3%A9logo.png", png, "image/png", ""},
      // Another host, or another scheme, reads as the root.
      {"velmora://app.localhost.example/logo.png", start_page, "text/html", "example/logo.png"},
      {"velmora://app.other/logo.png", start_page, "text/html", ""},
      {"https://app.localhost/logo.png", start_page, "text/html", ""},
      // A damaged entry counts as missing.
      {"velmora://app.localhost/broken.js", start_page, "text/html", "broken.js"},
      // Drive, share and device prefixes never match, even where the rest
      // of the path spells an entry's key.
      {"velmora://app.localhost/C:/secret.txt", start_page, "text/html", "C:/secret.txt"},
      {"velmora://app.localhost/C:secret.txt", start_page, "text/html", "C:secret.txt"},
      {"velmora://app.localhost/c:/index.html", start_page, "text/html", "c:/index.html"},
      {"velmora://app.localhost///server/share/secret.txt", start_page, "text/html",
       "//server/share/secret.txt"},
      {"velmora://app.localhost/%5C%5Cserver%5Cshare%5Csecret.txt", start_page, "text/html",
       "\\\\server\\share\\secret.txt"},
      {"velmora://app.localhost/%5C%5C%3F%5Cserver/share/secret.txt", start_page, "text/html",
       "\\\\?\\server/share/secret.txt"},
  };
  for (const ServeCase& c : cases) {
    SCOPED_TRACE(c.url);
    const auto response = serve(c.url);
    ASSERT_TRUE(response.has_value());
    EXPECT_EQ(response->status, 200);
    EXPECT_EQ(response->reason, "OK");
    EXPECT_EQ(response->body, c.body);
    EXPECT_EQ(response->content_type, c.content_type);
    EXPECT_EQ(diagnostics_.str(), c.missed_path.empty() ? "" : miss_line(c.missed_path));
  }
}

TEST_F(ServeAssetTest, SendsExactlyTheTypeAndOriginHeaders) {
  const auto response = serve("velmora://app.localhost/assets/index-DaGG-U8G.css");
  ASSERT_TRUE(response.has_value());
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"Content-Type", "text/css"}, {"Access-Control-Allow-Origin", "velmora://app.localhost"}};
  EXPECT_EQ(response->headers, expected);
}

TEST_F(ServeAssetTest, ReencodesOnlyPagesAsUtf8) {
  const auto page = serve("velmora://app.localhost/latin1.html");
  ASSERT_TRUE(page.has_value());
  EXPECT_EQ(page->body, "<p>caf\xEF\xBF\xBD</p>");
  const auto binary = serve("velmora://app.localhost/latin1.bin");
  ASSERT_TRUE(binary.has_value());
  EXPECT_EQ(binary->body, "caf\xE9");
}

TEST_F(ServeAssetTest, FailsWithoutAStartPage) {
  table_.erase(table_.begin());
  EXPECT_FALSE(serve("velmora://app.localhost/nothing").has_value());
  EXPECT_EQ(diagnostics_.str(), miss_line("nothing"));
  // The root fails too, and writes the line for "index.html".
  EXPECT_FALSE(serve("velmora://app.localhost/").has_value());
  EXPECT_EQ(diagnostics_.str(), miss_line("index.html"));
}

TEST_F(ServeAssetTest, DamagedStartPageCountsAsMissing) {
  storage_.front() = storage_.front().substr(0, storage_.front().size() / 2);
  table_.front().data = storage_.front();
  EXPECT_FALSE(serve("velmora://app.localhost/").has_value());
}

TEST(AssetLookupKey, ReadsPathsAsWindowsPaths) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"index.html", "/index.html"},
      {"", "/"},
      {"/", "/"},
      {".", "/"},
      {"assets/index-CTx3Vrle.js", "/assets/index-CTx3Vrle.js"},
      {"assets//index-CTx3Vrle.js", "/assets/index-CTx3Vrle.js"},
      {"assets\\index-CTx3Vrle.js", "/assets/index-CTx3Vrle.js"},
      {"assets/./index-CTx3Vrle.js", "/assets/index-CTx3Vrle.js"},
      {"./a/", "/a"},
      {"a/../b", "/a/../b"},
      {"..", "/.."},
      {"C:", "C:/"},
      {"C:/x", "C:/x"},
      {"z:x\\y", "z:/x/y"},
      {"//server/share/x", "\\\\server\\share/x"},
      {"\\\\server\\share", "\\\\server\\share/"},
      {"\\\\.\\COM1\\x", "\\\\.\\COM1/x"},
      {"\\\\?\\C:\\x", "\\\\?\\C:/x"},
      {"\\\\?\\UNC\\server\\share\\x", "\\\\?\\UNC\\server\\share/x"},
      // Two separators without a server and a share are no prefix.
      {"//server", "/server"},
      {"//server/", "/server"},
      {"1:/x", "/1:/x"},
  };
  for (const auto& [path, key] : cases) {
    EXPECT_EQ(asset_lookup_key(path), key) << path;
  }
}

TEST(BrotliDecompress, RoundTripsAndRejectsDamagedStreams) {
  const std::string large(300000, 'x');
  EXPECT_EQ(brotli_decompress(brotli(large)), large);
  EXPECT_EQ(brotli_decompress(brotli("")), "");
  const std::string stream = brotli("some text that is long enough to compress");
  EXPECT_FALSE(brotli_decompress(""));
  EXPECT_FALSE(brotli_decompress(stream.substr(0, stream.size() - 1)));
  EXPECT_FALSE(brotli_decompress(stream + "trailing"));
  EXPECT_FALSE(brotli_decompress("\xFF\xFF\xFF\xFF"));
}

}  // namespace
}  // namespace velmora::app
