#include "app/config.hpp"

#include "app/identity.hpp"

namespace velmora::app {

Config make_config(std::span<const EmbeddedAsset> assets, WindowIcon window_icon) {
  constexpr std::string_view product_name = "Velmora Zanth Browser";
  return Config{
      .identity =
          {
              .product_name = product_name,
              .version = "1.0.0",
              .version_major = 1,
              .version_minor = 0,
              .version_patch = 0,
              .identifier = application_identifier,
              .description = "Velmora Zanth Browser - Sovereign Web Browser",
              .authors = "Velmora Zanth AI",
          },
      .windows = {WindowConfig{
          .label = main_window_label,
          .start_page = "index.html",
          .title = product_name,
          .width = 1280.0,
          .height = 800.0,
          .options = {},
      }},
      .icon_files = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                     "icons/icon.icns", "icons/icon.ico"},
      .development = {.dev_server_url = "http://localhost:1420/", .built_page = "../dist"},
      .content_security_policy = {},
      .offers_builtin_page_modules = false,
      .origin = "velmora://app.localhost",
      .start_url = "velmora://app.localhost/",
      .uri_scheme = "velmora",
      .window_icon = window_icon,
      .assets = assets,
  };
}

}  // namespace velmora::app
