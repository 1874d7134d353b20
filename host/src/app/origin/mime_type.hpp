#pragma once

#include <string>
#include <string_view>

namespace velmora::app {

// The content type for served bytes requested under `path`: named from the
// leading bytes where they are telling, otherwise from the path's extension.
std::string asset_mime_type(std::string_view bytes, std::string_view path);

}  // namespace velmora::app
