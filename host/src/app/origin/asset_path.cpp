#include "app/origin/asset_path.hpp"

#include <optional>
#include <vector>

#include "base/utf8.hpp"

namespace velmora::app {

namespace {

std::optional<unsigned char> hex_digit(char c) {
  if (c >= '0' && c <= '9') return static_cast<unsigned char>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<unsigned char>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<unsigned char>(c - 'A' + 10);
  return std::nullopt;
}

// Escapes that are not a "%" with two hexadecimal digits stay as written.
std::string percent_decode(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      const auto high = hex_digit(text[i + 1]);
      const auto low = hex_digit(text[i + 2]);
      if (high && low) {
        bytes += static_cast<char>((*high << 4) | *low);
        i += 2;
        continue;
      }
    }
    bytes += text[i];
  }
  return bytes;
}

bool is_separator(char c) { return c == '/' || c == '\\'; }

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The end of the component that starts at `from` (the next separator or the
// end of the text).
std::size_t component_end(std::string_view path, std::size_t from) {
  while (from < path.size() && !is_separator(path[from])) ++from;
  return from;
}

// The length of the drive, share or device prefix that Windows reads at the
// start of `path`, or 0 when there is none. For the forms that begin with
// two separators, either separator counts, except that the verbatim form
// "\\?\" must be written with backslashes.
std::size_t windows_prefix_length(std::string_view path) {
  if (path.size() >= 2 && is_ascii_letter(path[0]) && path[1] == ':') return 2;
  if (path.size() < 2 || !is_separator(path[0]) || !is_separator(path[1])) return 0;
  if (path.starts_with("\\\\?\\")) {
    // "\\?\UNC\server\share", "\\?\C:" or "\\?\anything".
    std::size_t end = 4;
    if (path.substr(4).starts_with("UNC\\")) {
      end = component_end(path, 8);
      if (end < path.size()) end = component_end(path, end + 1);
      return end;
    }
    return component_end(path, 4);
  }
  if (path.size() >= 4 && path[2] == '.' && is_separator(path[3])) {
    // "\\.\device".
    return component_end(path, 4);
  }
  // "\\server\share", with both names non-empty.
  const std::size_t server_end = component_end(path, 2);
  if (server_end == 2 || server_end >= path.size()) return 0;
  const std::size_t share_end = component_end(path, server_end + 1);
  if (share_end == server_end + 1) return 0;
  return share_end;
}

}  // namespace

std::string asset_request_path(std::string_view origin, std::string_view url) {
  const std::size_t cut = url.find_first_of("?#");
  if (cut != std::string_view::npos) url = url.substr(0, cut);
  std::string_view raw;
  if (url.starts_with(origin)) raw = url.substr(origin.size());
  if (raw.ends_with('/')) raw.remove_suffix(1);
  const std::string decoded = utf8_lossy(percent_decode(raw));
  if (decoded.empty()) return "index.html";
  return decoded.substr(utf8_first_char_length(decoded));
}

std::string asset_lookup_key(std::string_view path) {
  const std::size_t prefix_length = windows_prefix_length(path);
  // The prefix is written with backslashes, as Windows shows it, so that
  // the key of "//server/share/..." does not start with "/" either.
  std::string key(path.substr(0, prefix_length));
  for (char& c : key) {
    if (c == '/') c = '\\';
  }
  std::size_t at = prefix_length;
  bool any = false;
  while (at < path.size()) {
    if (is_separator(path[at])) {
      ++at;
      continue;
    }
    const std::size_t end = component_end(path, at);
    const std::string_view component = path.substr(at, end - at);
    at = end;
    if (component == ".") continue;
    key += '/';
    key += component;
    any = true;
  }
  if (!any) key += '/';
  return key;
}

}  // namespace velmora::app
