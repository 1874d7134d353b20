#pragma once

// How a request URL of the private origin names an asset: the path taken
// from the URL, and the table key that a path is looked up under.

#include <string>
#include <string_view>

namespace velmora::app {

// The asset path of `url` under `origin`: without query, fragment, origin,
// one trailing "/" and the first character, percent-decoded and read as
// UTF-8; "index.html" for the root. A URL outside the origin reads as the
// root.
std::string asset_request_path(std::string_view origin, std::string_view url);

// The table key for `path`, read as a Windows file-system path: both "/"
// and "\" separate, empty and "." components go, ".." stays, and the key is
// "/" followed by the components joined with "/". A path that starts with a
// drive or network-share prefix keeps that prefix in front, so its key
// never begins with "/" and never names an entry.
std::string asset_lookup_key(std::string_view path);

}  // namespace velmora::app
