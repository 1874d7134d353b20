/*
 * Builds a configuration record whose identity also carries the version text, description and
 * authors. On top of the origin, scheme, icon and assets, it carries a start page, the icon file
 * list, development paths and fields for the content-security policy and built-in page modules.
 */
#include "app/config.hpp"

#include "app/identity.hpp"

namespace velmora::app {

Config make_config(std::span<const EmbeddedAsset> assets, WindowIcon window_icon) {
  // The page is the start page index.html at the origin's root. The dev-server URL is only
  // recorded, while built_page is taken relative to the host's directory. The content-security
  // policy is left empty, and no built-in modules are offered.
  return Config{
      .identity =
          {
              .product_name = application_name,
              .version = application_version,
              .version_major = application_version_major,
              .version_minor = application_version_minor,
              .version_patch = application_version_patch,
              .identifier = application_identifier,
              .description = application_description,
              .authors = application_authors,
          },
      .windows = {WindowConfig{
          .label = main_window_label,
          .start_page = "index.html",
          .title = application_name,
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
