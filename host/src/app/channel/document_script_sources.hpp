#pragma once

#include <span>
#include <string_view>

namespace velmora::app {

// The document scripts as written, in the running order that
// src/app/channel/document_scripts/running_order.txt lists. Generated into the build
// from that folder.
std::span<const std::string_view> document_script_sources();

// map_form.js of the same folder, which the scripts take in place of their
// __VELMORA_MAP_FORM__ placeholder.
std::string_view map_form_source();

}  // namespace velmora::app
