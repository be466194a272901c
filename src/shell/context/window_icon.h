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

}  // namespace fernwick::shell::context
