#pragma once

#include <string_view>

namespace velmora::app {

// The "scheme://authority" part of an absolute address, or empty when it has
// none. Two documents whose addresses give the same text share an origin.
std::string_view url_origin(std::string_view url);

}  // namespace velmora::app
