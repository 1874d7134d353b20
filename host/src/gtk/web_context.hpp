#pragma once

// The web context of the window's view: its data folder, the private
// origin's scheme and, when requested, automation.

#include <webkit2/webkit2.h>

#include <iosfwd>

#include "app/composition/config.hpp"
#include "base/result.hpp"
#include "gtk/gobject_ptr.hpp"

namespace velmora::gtk {

// A new context whose website data lives under the data home folder joined
// with the identifier, and whose cache lives under the cache folder likewise.
// Each folder is created and checked first. A data folder that cannot be
// made fails; a cache folder that cannot be made gives one line on
// `diagnostics` and a context without a disk cache. With no data home folder
// resolvable, WebKit's default data folder applies.
Result<GObjectPtr<WebKitWebContext>> make_web_context(const app::Config& config, bool automation,
                                                      std::ostream& diagnostics);

}  // namespace velmora::gtk
