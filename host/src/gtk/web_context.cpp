#include "gtk/web_context.hpp"

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "gtk/asset_scheme.hpp"
#include "os/folders.hpp"
#include "os/usable_directory.hpp"

namespace velmora::gtk {
namespace {

// The folder joined with the identifier, made ready for WebKit; empty when
// `base` is.
Result<std::optional<std::filesystem::path>> prepare_folder(
    const std::optional<std::filesystem::path>& base, std::string_view identifier) {
  if (!base) return std::optional<std::filesystem::path>();
  std::filesystem::path folder = *base / identifier;
  if (auto usable = os::ensure_usable_directory(folder); !usable) return Error{usable.error()};
  return std::optional<std::filesystem::path>(std::move(folder));
}

}  // namespace

Result<GObjectPtr<WebKitWebContext>> make_web_context(const app::Config& config, bool automation,
                                                      std::ostream& diagnostics) {
  auto data = prepare_folder(os::data_home_folder(), config.identity.identifier);
  if (!data) return Error{"the webview's data folder is unusable: " + data.error()};

  GObjectPtr<WebKitWebContext> context;
  bool without_cache = false;
  if (*data) {
    // A cache is only a cache: when its folder is unusable the webview runs
    // without one rather than not at all.
    auto cache = prepare_folder(os::cache_folder(), config.identity.identifier);
    if (!cache) {
      diagnostics << "the webview's cache folder is unusable, running without a disk cache: "
                  << cache.error() << '\n';
      without_cache = true;
    }
    const std::string data_dir = (*data)->string();
    const std::string cache_dir = cache && *cache ? (*cache)->string() : std::string();
    // The context keeps the data manager for as long as it lives.
    auto manager = GObjectPtr<WebKitWebsiteDataManager>::adopt(webkit_website_data_manager_new(
        "base-data-directory", data_dir.c_str(),  //
        "base-cache-directory", cache_dir.empty() ? nullptr : cache_dir.c_str(), nullptr));
    context = GObjectPtr<WebKitWebContext>::adopt(
        webkit_web_context_new_with_website_data_manager(manager.get()));
  } else {
    context = GObjectPtr<WebKitWebContext>::adopt(webkit_web_context_new());
  }
  if (!context) return Error{"the web context could not be created"};

  // The document-viewer model gives the disk cache no room at all.
  if (without_cache)
    webkit_web_context_set_cache_model(context.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  register_asset_scheme(context.get(), config);
  if (automation) webkit_web_context_set_automation_allowed(context.get(), TRUE);
  return context;
}

}  // namespace velmora::gtk
