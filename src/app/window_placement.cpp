/*
 * Decides which window geometry is worth storing and how stored geometry is applied again, from
 * the arguments alone, without touching a window or the settings.
 */
#include "app/window_placement.h"

#include <algorithm>

namespace fernwick::app {
namespace {

constexpr int64_t kEdgeTolerance = 64;
// The lowest coordinate still kept: -31999 passes, -32000 is refused.
constexpr int32_t kParkedCoordinate = -31999;

}  // namespace

bool point_on_monitors(std::span<const Monitor> monitors, int32_t x, int32_t y) {
  return std::ranges::any_of(monitors, [&](const Monitor& m) {
    // The sums are made in 64 bits so that x plus width cannot overflow. A monitor at 0 with width
    // 1920 accepts x from -64 to 1919.
    return int64_t{m.x} - kEdgeTolerance <= x && x < int64_t{m.x} + m.width &&
           int64_t{m.y} - kEdgeTolerance <= y && y < int64_t{m.y} + m.height;
  });
}

WindowSize restored_size(WindowSize saved) {
  return {std::max(saved.width, kMinWindowSide), std::max(saved.height, kMinWindowSide)};
}

Placement restored_placement(int32_t x, int32_t y,
                             std::optional<std::span<const Monitor>> monitors) {
  // Tested before the monitors, so (0, 500) is kept even when they are unknown.
  if (x == 0 || y == 0) return Placement::kKeep;
  if (monitors && point_on_monitors(*monitors, x, y)) return Placement::kMoveTo;
  return Placement::kCenter;
}

bool keeps_resize(std::optional<bool> minimized, uint32_t width, uint32_t height) {
  if (minimized.value_or(false)) return false;
  return width >= kMinWindowSide && height >= kMinWindowSide;
}

bool keeps_move(std::optional<bool> minimized, int32_t x, int32_t y) {
  if (x < kParkedCoordinate || y < kParkedCoordinate) return false;
  return !minimized.value_or(false);
}

}  // namespace fernwick::app
