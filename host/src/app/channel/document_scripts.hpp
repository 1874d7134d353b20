#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velmora::app {

// The document scripts in the order the webview must run them at the start
// of every document, with the key and the window label put in.
std::vector<std::string> document_scripts(std::string_view invoke_key,
                                          std::string_view window_label);

}  // namespace velmora::app
