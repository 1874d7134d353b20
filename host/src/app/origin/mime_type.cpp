/*
 * Chooses a MIME type for an asset from its bytes and its path. Sniffing tries binary signatures
 * first, then HTML patterns, an XML declaration and a shebang. Only when none of them matches does
 * the extension table decide, with text/html as its fallback. Paths ending in ".svg" skip sniffing
 * altogether. Every byte check goes through has_at, which bounds each comparison, so short input
 * never matches.
 */
#include "app/origin/mime_type.hpp"

#include <array>
#include <cstdint>
#include <optional>

namespace velmora::app {

namespace {

using Bytes = std::string_view;

// True only when the whole pattern fits at `offset`, and the size check runs before substr so
// substr never throws; with 5 bytes, offset 4 and "ftyp" it is false.
bool has_at(Bytes bytes, std::size_t offset, Bytes pattern) {
  return bytes.size() >= offset + pattern.size() && bytes.substr(offset, pattern.size()) == pattern;
}

// Windows executables carry "MZ" and, at the offset stored at 0x3C, "PE\0\0";
// checking both keeps texts that happen to begin with "MZ" out.
bool is_portable_executable(Bytes bytes) {
  // 64 bytes reach the end of the 4-byte field at 0x3C, which is read next.
  if (bytes.size() < 64 || !has_at(bytes, 0, "MZ")) return false;
  std::uint32_t offset = 0;
  // The field is little-endian and is folded from its highest byte down, so the bytes 80 00 00 00
  // give the offset 0x80.
  for (int i = 3; i >= 0; --i) {
    offset = (offset << 8) | static_cast<unsigned char>(bytes[0x3C + static_cast<std::size_t>(i)]);
  }
  // An offset beyond the bytes makes has_at fail, so text that merely starts with "MZ" gives
  // false.
  return has_at(bytes, offset, Bytes("PE\0\0", 4));
}

// A bitmap file header: "BM" and four reserved bytes that are zero.
bool is_bitmap(Bytes bytes) {
  // Input shorter than 26 bytes is never taken for a bitmap, even when its first ten bytes fit.
  return bytes.size() >= 26 && has_at(bytes, 0, "BM") && has_at(bytes, 6, Bytes("\0\0\0\0", 4));
}

// Formats recognised by their signatures, in the order tried.
std::optional<std::string_view> sniff_binary(Bytes b) {
  using namespace std::string_view_literals;
  if (has_at(b, 0, "\x89PNG\r\n\x1A\n"sv)) return "image/png";
  if (has_at(b, 0, "\xFF\xD8\xFF"sv)) return "image/jpeg";
  if (has_at(b, 0, "GIF87a"sv) || has_at(b, 0, "GIF89a"sv)) return "image/gif";
  // "RIFF" alone names no type: the form at offset 8 decides, and an unlisted form falls through
  // to the later checks.
  if (has_at(b, 0, "RIFF"sv)) {
    if (has_at(b, 8, "WEBP"sv)) return "image/webp";
    if (has_at(b, 8, "WAVE"sv)) return "audio/x-wav";
    if (has_at(b, 8, "AVI "sv)) return "video/x-msvideo";
  }
  if (has_at(b, 0, "\0\0\1\0"sv)) return "image/vnd.microsoft.icon";
  if (is_bitmap(b)) return "image/bmp";
  if (has_at(b, 0, "II*\0"sv) || has_at(b, 0, "MM\0*"sv)) return "image/tiff";
  // A box with any unlisted brand is taken for video/mp4.
  if (has_at(b, 4, "ftyp"sv)) {
    if (has_at(b, 8, "avif"sv)) return "image/avif";
    if (has_at(b, 8, "heic"sv)) return "image/heic";
    if (has_at(b, 8, "M4A "sv)) return "audio/mp4";
    return "video/mp4";
  }
  // Matroska and WebM share this header; "webm" within the first 64 bytes picks WebM, and anything
  // else is Matroska.
  if (has_at(b, 0, "\x1A\x45\xDF\xA3"sv)) {
    return b.substr(0, 64).find("webm") != Bytes::npos ? "video/webm" : "video/x-matroska";
  }
  if (has_at(b, 0, "ID3"sv)) return "audio/mpeg";
  if (has_at(b, 0, "\xFF\xFB"sv) || has_at(b, 0, "\xFF\xF3"sv) || has_at(b, 0, "\xFF\xF2"sv)) {
    return "audio/mpeg";
  }
  if (has_at(b, 0, "OggS"sv)) return "audio/ogg";
  if (has_at(b, 0, "fLaC"sv)) return "audio/x-flac";
  if (has_at(b, 0, "wOFF"sv)) return "font/woff";
  if (has_at(b, 0, "wOF2"sv)) return "font/woff2";
  if (has_at(b, 0, "\0\1\0\0\0"sv)) return "font/ttf";
  if (has_at(b, 0, "OTTO\0"sv)) return "font/otf";
  if (has_at(b, 0, "%PDF-"sv)) return "application/pdf";
  if (has_at(b, 0, "PK\3\4"sv) || has_at(b, 0, "PK\5\6"sv) || has_at(b, 0, "PK\7\x08"sv)) {
    return "application/zip";
  }
  if (has_at(b, 0, "\x1F\x8B\x08"sv)) return "application/gzip";
  if (has_at(b, 0, "7z\xBC\xAF\x27\x1C"sv)) return "application/x-7z-compressed";
  if (has_at(b, 0,
             "\xFD"
             "7zXZ\0"sv))
    return "application/x-xz";
  if (has_at(b, 0, "SQLite format 3\0"sv)) return "application/vnd.sqlite3";
  if (has_at(b, 0, "\0asm"sv)) return "application/wasm";
  if (has_at(b, 0,
             "\x7F"
             "ELF"sv))
    return "application/x-executable";
  if (is_portable_executable(b)) return "application/vnd.microsoft.portable-executable";
  return std::nullopt;
}

bool is_html_whitespace(char c) {
  return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

Bytes skip_whitespace(Bytes b) {
  std::size_t i = 0;
  while (i < b.size() && is_html_whitespace(b[i])) ++i;
  return b.substr(i);
}

// Only the input is upper-cased, so patterns must be written in upper case; "<!--" has no letters
// and matches as written.
bool starts_with_ignoring_case(Bytes b, Bytes pattern) {
  if (b.size() < pattern.size()) return false;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    char c = b[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != pattern[i]) return false;
  }
  return true;
}

// The HTML patterns of the WHATWG MIME Sniffing Standard, in its order,
// each to be followed by a space or ">".
constexpr std::array<Bytes, 17> html_patterns = {"<!DOCTYPE HTML",
                                                 "<HTML",
                                                 "<HEAD",
                                                 "<SCRIPT",
                                                 "<IFRAME",
                                                 "<H1",
                                                 "<DIV",
                                                 "<FONT",
                                                 "<TABLE",
                                                 "<A",
                                                 "<STYLE",
                                                 "<TITLE",
                                                 "<B",
                                                 "<BODY",
                                                 "<BR",
                                                 "<P",
                                                 "<!--"};

// A pattern must be followed by one more byte that is a space or ">": "<html>" matches, while
// "<html" at the very end and "<htmlx" do not.
bool is_html(Bytes b) {
  b = skip_whitespace(b);
  for (Bytes pattern : html_patterns) {
    if (starts_with_ignoring_case(b, pattern) && b.size() > pattern.size()) {
      const char next = b[pattern.size()];
      if (next == ' ' || next == '>') return true;
    }
  }
  return false;
}

// An XML declaration's opening, after whitespace and byte-order marks.
bool is_xml(Bytes b) {
  // Whitespace and UTF-8 byte-order marks may alternate any number of times before "<?xml".
  for (;;) {
    const Bytes rest = skip_whitespace(b);
    if (rest.starts_with("\xEF\xBB\xBF")) {
      b = rest.substr(3);
    } else {
      b = rest;
      break;
    }
  }
  return starts_with_ignoring_case(b, "<?XML");
}

std::optional<std::string_view> sniff(Bytes bytes) {
  if (auto binary = sniff_binary(bytes)) return binary;
  if (is_html(bytes)) return "text/html";
  if (is_xml(bytes)) return "text/xml";
  // A bare two-byte "#!" is not enough; a third byte must follow.
  if (bytes.size() >= 3 && bytes.starts_with("#!")) return "text/x-shellscript";
  return std::nullopt;
}

struct ExtensionType {
  std::string_view extension;
  std::string_view type;
};

constexpr std::array<ExtensionType, 16> extension_types = {{
    {"bin", "application/octet-stream"},
    {"css", "text/css"},
    {"less", "text/css"},
    {"sass", "text/css"},
    {"styl", "text/css"},
    {"csv", "text/csv"},
    {"html", "text/html"},
    {"ico", "image/vnd.microsoft.icon"},
    {"js", "text/javascript"},
    {"mjs", "text/javascript"},
    {"json", "application/json"},
    {"jsonld", "application/ld+json"},
    {"mp4", "video/mp4"},
    {"rtf", "application/rtf"},
    {"svg", "image/svg+xml"},
    {"txt", "text/plain"},
}};

// The text after the last dot is the extension, and without a dot the whole path is compared, so a
// path named "css" gets text/css. Matching is case-sensitive, so "PNG" or any unlisted extension
// gives text/html.
std::string_view type_by_extension(std::string_view path) {
  const std::size_t dot = path.rfind('.');
  const std::string_view extension = dot == std::string_view::npos ? path : path.substr(dot + 1);
  for (const ExtensionType& entry : extension_types) {
    if (entry.extension == extension) return entry.type;
  }
  return "text/html";
}

}  // namespace

// The ".svg" test is case-sensitive, so "a.SVG" is sniffed and then looked up as "SVG", which
// falls to text/html unless its bytes match a signature.
std::string asset_mime_type(std::string_view bytes, std::string_view path) {
  // SVG is text that sniffing could take for XML, so its extension decides.
  if (!path.ends_with(".svg")) {
    if (auto sniffed = sniff(bytes)) return std::string(*sniffed);
  }
  return std::string(type_by_extension(path));
}

}  // namespace velmora::app
