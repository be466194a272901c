#pragma once

#include <cstdint>
#include <vector>

namespace fernwick::shell::context {

/// A window icon: RGBA pixels, row by row from the top.
struct WindowIcon {
  unsigned width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
};

/// The default icon of the application's windows: 32 × 32 pixels (4,096 bytes), drawn when the
/// program is compiled: a white fern frond on a green rounded square.
WindowIcon default_window_icon();

/// The same picture at `side` × `side` pixels, for the icon files of the desktop entry and the
/// packages: the window icon itself at 32, smoothed by several samples a pixel at other sides.
WindowIcon draw_application_icon(unsigned side);

}  // namespace fernwick::shell::context
