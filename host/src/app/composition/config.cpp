/*
 * Fills the one configuration record from the identity constants and fixed window, origin and
 * scheme values, passing the given asset table and icon through unchanged.
 */
#include "app/composition/config.hpp"

#include "app/program/identity.hpp"

namespace velmora::app {

Config make_config(std::span<const EmbeddedAsset> assets, WindowIcon window_icon) {
  // The window's label is main_window_label, the one setup_app and take_handed_over_argument look
  // up, and start_url is the origin followed by "/".
  return Config{
      .identity =
          {
              .product_name = application_name,
              .version_major = application_version_major,
              .version_minor = application_version_minor,
              .version_patch = application_version_patch,
              .identifier = application_identifier,
          },
      .windows = {WindowConfig{
          .label = main_window_label,
          .title = application_name,
          .width = 1280.0,
          .height = 800.0,
          .options = {},
      }},
      .origin = "velmora://app.localhost",
      .start_url = "velmora://app.localhost/",
      .uri_scheme = "velmora",
      .window_icon = window_icon,
      .assets = assets,
  };
}

}  // namespace velmora::app
