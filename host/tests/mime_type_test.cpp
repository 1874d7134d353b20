/*
 * Tests asset_mime_type, which picks a content type from an asset's bytes and its path. The table
 * sets the order. A path ending in lower-case ".svg" wins outright. Next come byte signatures,
 * HTML and XML patterns and shebangs. Then the extension after the last dot decides, or the whole
 * path when there is no dot. text/html is the answer when no extension matches, and the match is
 * case-sensitive.
 */
#include "app/origin/mime_type.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora::app {
namespace {

using namespace std::string_literals;

// One table row: a label for failure messages, the asset bytes, its path and the type expected.
struct MimeCase {
  std::string name;
  std::string bytes;
  std::string path;
  std::string type;
};

// Builds a minimal PE image: MZ, a pointer at offset 0x3C holding 0x40, and the PE signature with
// two zero bytes at 0x40. Text that merely starts with MZ has no such pointer and falls back to
// the extension.
std::string portable_executable() {
  std::string bytes(128, '\0');
  bytes[0] = 'M';
  bytes[1] = 'Z';
  bytes[0x3C] = 0x40;
  // The s suffix keeps both NUL bytes, which a plain character pointer would cut off.
  bytes.replace(0x40, 4, "PE\0\0"s);
  return bytes;
}

TEST(AssetMimeType, SniffsThenFallsBackToTheExtension) {
  // Literals with embedded NUL bytes use the s suffix so that every byte reaches the function.
  // Look-alike texts starting with BM, OTTO or MZ must fall through to the extension, so a
  // signature needs more than its first letters. A PNG signature one byte short also falls
  // through.
  const std::vector<MimeCase> cases = {
      // Signatures decide whatever the path says.
      {"png", "\x89PNG\r\n\x1A\n\0\0\0\rIHDR"s, "logo.png", "image/png"},
      {"png under .js", "\x89PNG\r\n\x1A\n"s, "a.js", "image/png"},
      {"cut png", "\x89PNG\r\n\x1A"s, "a.txt", "text/plain"},
      {"jpeg", "\xFF\xD8\xFF\xE0"s, "x", "image/jpeg"},
      {"gif", "GIF89a...", "x", "image/gif"},
      {"webp", "RIFF\0\0\0\0WEBPVP8 "s, "x", "image/webp"},
      {"wav", "RIFF\0\0\0\0WAVEfmt "s, "x", "audio/x-wav"},
      {"ico", "\0\0\1\0\1\0"s, "x", "image/vnd.microsoft.icon"},
      {"bmp", "BM" + std::string(24, '\0'), "x", "image/bmp"},
      {"text starting with BM", "BMW cars are fast enough", "a.txt", "text/plain"},
      {"pdf", "%PDF-1.7", "x", "application/pdf"},
      {"zip", "PK\3\4", "x", "application/zip"},
      {"gzip", "\x1F\x8B\x08\0"s, "x", "application/gzip"},
      {"woff2", "wOF2", "x", "font/woff2"},
      {"otf", "OTTO\0\x0A"s, "x", "font/otf"},
      {"text starting with OTTO", "OTTO and friends", "a.css", "text/css"},
      {"mp3", "ID3\4", "x", "audio/mpeg"},
      {"mp4",
       "\0\0\0\x18"
       "ftypisom"s,
       "x", "video/mp4"},
      {"webm", "\x1A\x45\xDF\xA3\x9F\x42\x82\x84webm"s, "x", "video/webm"},
      {"wasm", "\0asm\1\0\0\0"s, "x", "application/wasm"},
      {"elf",
       "\x7F"
       "ELF\2"s,
       "x", "application/x-executable"},
      {"pe", portable_executable(), "x", "application/vnd.microsoft.portable-executable"},
      {"text starting with MZ", "MZ" + std::string(100, ' '), "a.txt", "text/plain"},
      // HTML patterns: after whitespace, any letter case, then a space or ">".
      {"doctype", "<!DOCTYPE html>", "a.js", "text/html"},
      {"doctype lower case", "<!doctype html>\n<html>", "a.js", "text/html"},
      {"leading whitespace", " \t\r\n\f<html>", "a.css", "text/html"},
      {"tag with space", "<div class=x>", "a.css", "text/html"},
      {"comment", "<!-- note -->", "a.css", "text/html"},
      {"b", "<b>bold</b>", "a.css", "text/html"},
      {"br", "<BR>", "a.css", "text/html"},
      {"p", "<p>", "a.css", "text/html"},
      {"h1 with space", "<H1 id=t>", "a.css", "text/html"},
      {"tag then newline", "<html\n>", "a.css", "text/css"},
      {"tag at the end", "<html", "a.css", "text/css"},
      {"longer tag name", "<bodyx>", "a.css", "text/css"},
      {"unknown tag", "<span>", "a.css", "text/css"},
      {"svg is no html pattern", "<svg xmlns='x'>", "a.txt", "text/plain"},
      // XML declaration, after whitespace and a byte-order mark.
      {"xml", "<?xml version='1.0'?>", "a.js", "text/xml"},
      {"xml upper case", "<?XML version='1.0'?>", "a.js", "text/xml"},
      {"xml after bom", "\xEF\xBB\xBF<?xml version='1.0'?>", "a.js", "text/xml"},
      {"xml after whitespace and bom", "\n\xEF\xBB\xBF <?xml?>", "a.js", "text/xml"},
      {"xml declaration cut", "<?xm", "a.js", "text/javascript"},
      // A shebang needs at least three bytes.
      {"shebang", "#!/bin/sh\n", "a.js", "text/x-shellscript"},
      {"shebang of three bytes", "#!x", "a.js", "text/x-shellscript"},
      {"shebang of two bytes", "#!", "a.js", "text/javascript"},
      // Plain text and nothing at all take the extension.
      {"script", "const a = 1;", "assets/index-CTx3Vrle.js", "text/javascript"},
      {"module", "export {}", "a.mjs", "text/javascript"},
      {"stylesheet", "body{margin:0}", "assets/index-DaGG-U8G.css", "text/css"},
      {"empty json", "", "data.json", "application/json"},
      {"jsonld", "{}", "a.jsonld", "application/ld+json"},
      {"csv", "a,b", "a.csv", "text/csv"},
      {"txt", "hello", "a.txt", "text/plain"},
      {"bin", "hello", "a.bin", "application/octet-stream"},
      {"ico by name", "hello", "favicon.ico", "image/vnd.microsoft.icon"},
      {"rtf", "{\\rtf1", "a.rtf", "application/rtf"},
      {"mp4 by name", "", "a.mp4", "video/mp4"},
      {"less", "", "a.less", "text/css"},
      {"extension letter case", "x", "A.JS", "text/html"},
      {"unknown extension", "x", "a.png", "text/html"},
      {"last dot decides", "x", "a.js.map", "text/html"},
      {"no dot: whole path", "x", "js", "text/javascript"},
      {"no dot: other", "x", "index", "text/html"},
      // ".svg" skips sniffing altogether.
      {"svg name", "<?xml version='1.0'?><svg/>", "icon.svg", "image/svg+xml"},
      {"svg name over html", "<!DOCTYPE html>", "missing.svg", "image/svg+xml"},
      {"svg name over png", "\x89PNG\r\n\x1A\n"s, "a.svg", "image/svg+xml"},
      {"svg upper case is sniffed", "<!DOCTYPE html>", "a.SVG", "text/html"},
  };
  // EXPECT rather than ASSERT, so one wrong row reports its name and the remaining rows still run.
  for (const MimeCase& c : cases) {
    EXPECT_EQ(asset_mime_type(c.bytes, c.path), c.type) << c.name;
  }
}

}  // namespace
}  // namespace velmora::app
