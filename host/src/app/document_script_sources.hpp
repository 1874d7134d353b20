#pragma once

#include <array>
#include <string_view>

namespace velmora::app {

// The four document scripts as written, in running order: transport, post,
// metadata, init. Generated into the build from src/app/document_scripts/.
std::array<std::string_view, 4> document_script_sources();

}  // namespace velmora::app
