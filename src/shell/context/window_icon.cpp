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

struct Colour {
  double r, g, b, a;  // 0 to 255
};

// The picture at `p`, a point of the 32-unit square.
constexpr Colour colour_at(Point p) {
  if (!in_tile(p)) return {0, 0, 0, 0};
  if (on_frond(p)) return {255, 255, 255, 255};
  // From a light green at the top to a deep one at the bottom.
  const double row = p.y - 0.5;
  return {67 - row, 170 - 2 * row, 80 - row, 255};
}

constexpr std::uint8_t channel(double value) {
  return static_cast<std::uint8_t>(value < 0 ? 0 : (value > 255 ? 255 : value + 0.5));
}

// One sample at the centre of each pixel: the 32-pixel icon is drawn on the unit grid itself.
constexpr Pixels draw_on_grid() {
  Pixels pixels{};
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      const Colour c = colour_at({x + 0.5, y + 0.5});
      const int at = (y * kSide + x) * 4;
      pixels[at] = static_cast<std::uint8_t>(c.r);
      pixels[at + 1] = static_cast<std::uint8_t>(c.g);
      pixels[at + 2] = static_cast<std::uint8_t>(c.b);
      pixels[at + 3] = static_cast<std::uint8_t>(c.a);
    }
  }
  return pixels;
}

constexpr Pixels kIcon = draw_on_grid();

}  // namespace

WindowIcon default_window_icon() {
  return {kSide, kSide, std::vector<std::uint8_t>(kIcon.begin(), kIcon.end())};
}

WindowIcon draw_application_icon(unsigned side) {
  if (side == kSide) return default_window_icon();
  // A grid of samples in each pixel, averaged with their coverage, keeps the edges smooth.
  constexpr int kSamples = 4;
  const double unit = static_cast<double>(kSide) / side;
  WindowIcon icon{side, side, std::vector<std::uint8_t>(std::size_t{side} * side * 4)};
  for (unsigned y = 0; y < side; ++y) {
    for (unsigned x = 0; x < side; ++x) {
      Colour sum{0, 0, 0, 0};
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          const Colour c =
              colour_at({(x + (sx + 0.5) / kSamples) * unit, (y + (sy + 0.5) / kSamples) * unit});
          const double weight = c.a / 255;
          sum = {sum.r + c.r * weight, sum.g + c.g * weight, sum.b + c.b * weight, sum.a + c.a};
        }
      }
      std::uint8_t* pixel = &icon.rgba[(std::size_t{y} * side + x) * 4];
      const double covered = sum.a / 255;
      if (covered > 0) {
        pixel[0] = channel(sum.r / covered);
        pixel[1] = channel(sum.g / covered);
        pixel[2] = channel(sum.b / covered);
      }
      pixel[3] = channel(sum.a / (kSamples * kSamples));
    }
  }
  return icon;
}

}  // namespace fernwick::shell::context
