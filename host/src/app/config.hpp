#pragma once

// The host's compiled-in configuration: its identity, its one window, its
// icons and the page it shows. There is no configuration file; every value
// here is a constant, so building the record cannot fail.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "app/embedded_asset.hpp"

namespace velmora::app {

struct Identity {
  std::string_view product_name;
  std::string_view version;
  int version_major = 0;
  int version_minor = 0;
  int version_patch = 0;
  std::string_view identifier;
  std::string_view description;
  std::string_view authors;
};

// The window options. Every one is the platform's default; they are spelled
// out so that the window layer reads them from one place.
struct WindowOptions {
  bool file_drop = true;  // the platform takes dropped files and ignores them
  bool centre = false;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool full_screen = false;
  bool focus = true;
  bool transparent = false;
  bool maximized = false;
  bool visible = true;
  bool decorations = true;
  bool always_on_top = false;
  bool content_protection = false;
  bool skip_taskbar = false;
};

struct WindowConfig {
  std::string_view label;
  std::string_view start_page;  // served by the root of the private origin
  std::string_view title;
  double width = 0;  // logical pixels of the client area
  double height = 0;
  WindowOptions options;
};

struct DevelopmentPaths {
  std::string_view dev_server_url;  // recorded only; the window never loads it
  std::string_view built_page;      // relative to the host's directory
};

// The default window icon: raw RGBA, rows top to bottom.
struct WindowIcon {
  int width = 0;
  int height = 0;
  std::span<const std::uint8_t> rgba;
};

struct Config {
  Identity identity;
  std::array<WindowConfig, 1> windows;
  std::array<std::string_view, 5> icon_files;
  DevelopmentPaths development;
  // No content-security policy is sent with the assets.
  std::string_view content_security_policy;
  // The page needs none of the platform's built-in modules, so none is offered.
  bool offers_builtin_page_modules = false;
  std::string_view origin;     // the private origin, without a trailing "/"
  std::string_view start_url;  // the origin followed by "/"
  std::string_view uri_scheme;
  WindowIcon window_icon;
  std::span<const EmbeddedAsset> assets;
};

inline constexpr std::string_view main_window_label = "main";

// The one configuration record, carrying the given asset table and window
// icon (generated into the executable, not into the core).
Config make_config(std::span<const EmbeddedAsset> assets, WindowIcon window_icon);

}  // namespace velmora::app
