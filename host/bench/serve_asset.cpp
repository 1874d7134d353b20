// Cost of answering one request of the private origin. Every request
// decompresses its entry anew, on the main thread, so this is the time that
// the window cannot respond while the page's script bundle is served.

#include "app/origin/serve_asset.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "../tests/brotli_compress.hpp"

namespace {

using velmora::app::EmbeddedAsset;

using velmora::test_support::compress_brotli;

// A script of about the bundle's size (some 200 KB) with a bundle's mix of
// repeated names and varying numbers.
std::string script_like(std::size_t bytes) {
  std::string text;
  std::uint32_t state = 12345;
  while (text.size() < bytes) {
    state = state * 1103515245u + 12345u;
    text += "function f" + std::to_string(state % 977) + "(e,t){return e.querySelector(\"#v" +
            std::to_string(state % 31) + "\")?.addEventListener(\"click\",()=>t(" +
            std::to_string(state >> 16) + "))}\n";
  }
  return text;
}

struct Table {
  std::string start_page = compress_brotli(
      "<!doctype html><html lang=\"pt-BR\"><head><meta charset=\"UTF-8\"><title>Velmora Zanth "
      "Browser</title></head><body><div id=\"root\"></div></body></html>");
  std::string bundle = compress_brotli(script_like(207804));
  std::vector<EmbeddedAsset> assets{{"/assets/index.js", bundle}, {"/index.html", start_page}};
};

const Table& table() {
  static const Table instance;
  return instance;
}

void serve(benchmark::State& state, const char* url) {
  std::ostringstream diagnostics;
  std::size_t bytes = 0;
  // The table is compressed once, outside the timed loop.
  const Table& fixture = table();
  for (auto _ : state) {
    auto response =
        velmora::app::serve_asset(fixture.assets, "velmora://app.localhost", url, diagnostics);
    bytes += response->body.size();
    benchmark::DoNotOptimize(response);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

void BM_ServeStartPage(benchmark::State& state) { serve(state, "velmora://app.localhost/"); }
void BM_ServeScriptBundle(benchmark::State& state) {
  serve(state, "velmora://app.localhost/assets/index.js");
}
void BM_ServeMissWithFallbacks(benchmark::State& state) {
  serve(state, "velmora://app.localhost/some/unknown/path");
}

BENCHMARK(BM_ServeStartPage);
BENCHMARK(BM_ServeScriptBundle);
BENCHMARK(BM_ServeMissWithFallbacks);

}  // namespace
