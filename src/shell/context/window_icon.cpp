#include "shell/context/window_icon.h"

#include <array>

namespace fernwick::shell::context {
namespace {

constexpr int kSide = 32;
using Pixels = std::array<std::uint8_t, kSide * kSide * 4>;

struct Point {
  double x, y;
};

// The squared distance of `p` from the segment a-b.
constexpr double distance2(Point p, Point a, Point b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  double t = ((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy);
  t = t < 0 ? 0 : (t > 1 ? 1 : t);
  const double ex = a.x + t * dx - p.x, ey = a.y + t * dy - p.y;
  return ex * ex + ey * ey;
}

// Inside the square of side 30 with corners of radius 7, one pixel in from each edge.
constexpr bool in_tile(Point p) {
  constexpr double low = 1, high = kSide - 1, radius = 7;
  const double cx = p.x < low + radius ? low + radius : (p.x > high - radius ? high - radius : p.x);
  const double cy = p.y < low + radius ? low + radius : (p.y > high - radius ? high - radius : p.y);
  if (p.x < low || p.x > high || p.y < low || p.y > high) return false;
  return (p.x - cx) * (p.x - cx) + (p.y - cy) * (p.y - cy) <= radius * radius;
}

// The frond: a stem from the lower left to the upper right, with leaflets on both sides that
// shorten towards the tip.
constexpr bool on_frond(Point p) {
  constexpr Point base{8.5, 25.5}, tip{23.5, 6.5};
  if (distance2(p, base, tip) <= 1.0) return true;
  for (int i = 1; i <= 6; ++i) {
    const double t = i / 7.0;
    const Point at{base.x + t * (tip.x - base.x), base.y + t * (tip.y - base.y)};
    const double length = 7.0 * (1.0 - t) + 1.5;
    // Perpendicular to the stem (15, -19), tilted towards the tip.
    const Point left{at.x - length * 0.62 + length * 0.35, at.y - length * 0.49 - length * 0.45};
    const Point right{at.x + length * 0.62 + length * 0.35, at.y + length * 0.49 - length * 0.45};
    if (distance2(p, at, left) <= 0.8 || distance2(p, at, right) <= 0.8) return true;
  }
  return false;
}

constexpr Pixels draw() {
  Pixels pixels{};
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      const Point p{x + 0.5, y + 0.5};
      const int at = (y * kSide + x) * 4;
      if (!in_tile(p)) continue;  // transparent
      if (on_frond(p)) {
        pixels[at] = pixels[at + 1] = pixels[at + 2] = 255;
      } else {
        // From a light green at the top to a deep one at the bottom.
        pixels[at] = static_cast<std::uint8_t>(67 - y);
        pixels[at + 1] = static_cast<std::uint8_t>(170 - 2 * y);
        pixels[at + 2] = static_cast<std::uint8_t>(80 - y);
      }
      pixels[at + 3] = 255;
    }
  }
  return pixels;
}

constexpr Pixels kIcon = draw();

}  // namespace

WindowIcon default_window_icon() {
  return {kSide, kSide, std::vector<std::uint8_t>(kIcon.begin(), kIcon.end())};
}

}  // namespace fernwick::shell::context
