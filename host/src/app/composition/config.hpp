#pragma once

// The host's compiled-in configuration: its identity, its one window, its
// icon and the page it shows. There is no configuration file; every value
// here is a constant, so building the record cannot fail. It carries only
// what the program reads: the description and the authors go to the desktop
// entry and the metainfo, and the icon files to the hicolor theme, all
// through the build (see identity.hpp and the install rules).

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "app/origin/embedded_asset.hpp"

namespace velmora::app {

struct Identity {
  std::string_view product_name;
  // The version's text goes to the metainfo through the build.
  int version_major = 0;
  int version_minor = 0;
  int version_patch = 0;
  std::string_view identifier;
};

// The window options that the window layer applies. Those it has no way to
// apply are left to the platform: the window manager offers minimising and,
// for a resizable window, maximising; nothing on X11 or Wayland keeps a
// window from screen capture; and no widget of the window takes dropped
// files, so a drop changes nothing.
struct WindowOptions {
  bool centre = false;
  bool resizable = true;
  bool closable = true;
  bool full_screen = false;
  bool focus = true;  // takes the focus when shown
  bool transparent = false;
  bool maximized = false;
  bool visible = true;
  bool decorations = true;
  bool always_on_top = false;
  bool skip_taskbar = false;
};

struct WindowConfig {
  std::string_view label;
  std::string_view title;
  double width = 0;  // logical pixels of the client area
  double height = 0;
  WindowOptions options;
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
  // The page always comes from the embedded assets, which the build makes
  // from the built page; no development server is ever loaded. No
  // content-security policy is sent with the assets, and the page is offered
  // no built-in modules: it calls the host only through the command channel.
  std::string_view origin;  // the private origin, without a trailing "/"
  // The origin followed by "/": the window loads it, and the root serves
  // the start page, index.html.
  std::string_view start_url;
  std::string_view uri_scheme;
  WindowIcon window_icon;
  std::span<const EmbeddedAsset> assets;
};

inline constexpr std::string_view main_window_label = "main";

// The one configuration record, carrying the given asset table and window
// icon (generated into the executable, not into app/).
Config make_config(std::span<const EmbeddedAsset> assets, WindowIcon window_icon);

}  // namespace velmora::app
