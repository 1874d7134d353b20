#pragma once

// The private origin: a custom URI scheme of the web context whose every
// request is answered from the embedded assets.

#include <webkit2/webkit2.h>

#include "app/composition/config.hpp"

namespace velmora::gtk {

// Registers the configuration's scheme on `context` as secure (its pages are
// secure contexts) and CORS-enabled, answered by serve_asset. `config` must
// outlive the context.
void register_asset_scheme(WebKitWebContext* context, const app::Config& config);

}  // namespace velmora::gtk
