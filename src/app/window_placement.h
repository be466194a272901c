#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace fernwick::app {

/// One monitor's rectangle in physical pixels.
struct Monitor {
  int32_t x = 0;
  int32_t y = 0;
  uint32_t width = 0;
  uint32_t height = 0;
};

/// Smallest side, in physical pixels, that a restored or stored window size may have.
inline constexpr uint32_t kMinWindowSide = 200;

/// Whether (x, y) lies on one of `monitors`, with 64 pixels of tolerance on the left and top
/// edges only. An empty list holds no point.
bool point_on_monitors(std::span<const Monitor> monitors, int32_t x, int32_t y);

/// The inner size to restore: each saved side raised to at least 200.
struct WindowSize {
  uint32_t width = 0;
  uint32_t height = 0;
  bool operator==(const WindowSize&) const = default;
};
WindowSize restored_size(WindowSize saved);

/// What to do with the saved position at start.
enum class Placement {
  kKeep,    ///< a saved coordinate is zero: leave the window where the shell put it
  kMoveTo,  ///< the point is on a monitor: move the window's outer position there
  kCenter,  ///< the point is off every monitor (or the monitors are unknown): centre
};

/// `monitors` is nothing when the monitor list could not be read; that counts as off-monitor.
Placement restored_placement(int32_t x, int32_t y,
                             std::optional<std::span<const Monitor>> monitors);

/// Whether a resize of the main window is kept: not while minimised (an unknown answer counts as
/// not minimised) and only when both sides are at least 200.
bool keeps_resize(std::optional<bool> minimized, uint32_t width, uint32_t height);

/// Whether a move of the main window is kept: not to -32000 or below on either axis (where a
/// minimised window is parked) and not while minimised.
bool keeps_move(std::optional<bool> minimized, int32_t x, int32_t y);

}  // namespace fernwick::app
