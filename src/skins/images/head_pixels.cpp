// Built with -ffp-contract=off: every float step below is rounded on its own.
#include "skins/images/head_pixels.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace fernwick::skins::images {
namespace {

using util::image::DecodedPng;
using util::image::RgbaImage;

struct Rect {
  unsigned x = 0;
  unsigned y = 0;
  unsigned width = 0;
  unsigned height = 0;
};

// An 8×8 rectangle at (x, y), clamped to a picture of width × height.
Rect clamped_square(unsigned x, unsigned y, unsigned width, unsigned height) {
  // Past the edge the square shrinks, down to nothing: at x = 40 a width of 44 leaves 4 columns,
  // and a width of 32 gives x0 = 32 and none.
  const unsigned x0 = std::min(x, width);
  const unsigned y0 = std::min(y, height);
  return {x0, y0, std::min(8u, width - x0), std::min(8u, height - y0)};
}

// There is no bounds check: x and y must lie inside the image.
Pixel pixel_of(const RgbaImage& image, unsigned x, unsigned y) {
  const std::uint8_t* p = &image.rgba[(std::size_t{y} * image.width + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

void put(RgbaImage& image, unsigned x, unsigned y, Pixel pixel) {
  std::copy(pixel.begin(), pixel.end(), &image.rgba[(std::size_t{y} * image.width + x) * 4]);
}

// The rectangle copied out of the skin's decoded rows (a head needs none below kHeadRows).
RgbaImage crop(const DecodedPng& skin, Rect rect) {
  RgbaImage out{rect.width, rect.height, std::vector<std::uint8_t>(rect.width * rect.height * 4)};
  for (unsigned y = 0; y < rect.height; ++y) {
    for (unsigned x = 0; x < rect.width; ++x)
      put(out, x, y, pixel_of(skin.top, rect.x + x, rect.y + y));
  }
  return out;
}

// Cuts the fraction off, so 150.9 becomes 150; the value must lie within a byte's range.
std::uint8_t truncated(float value) { return static_cast<std::uint8_t>(static_cast<int>(value)); }

}  // namespace

// Lays the hat over the face with straight (not premultiplied) alpha. With an opaque face of 100
// and a hat of 200 at alpha 128, the colour is 100 × 0.498 + 200 × 0.502 = 150.2, stored as 150.
Pixel blend_pixel(Pixel face, Pixel hat) {
  // A clear or an opaque hat gives back the input bytes as they are, untouched by the truncation
  // below.
  if (hat[3] == 0) return face;
  if (hat[3] == 255) return hat;
  const float ta = static_cast<float>(hat[3]) / 255.0f;
  const float fa = static_cast<float>(face[3]) / 255.0f;
  // The order of these steps decides the last bit, and truncation can turn that bit into a whole
  // step of the stored byte, so an algebraically equal form may give other pixels.
  const float a = (ta + fa) - ta * fa;
  if (a == 0.0f) return face;
  Pixel out{};
  for (std::size_t c = 0; c < 3; ++c) {
    const float under = ((static_cast<float>(face[c]) / 255.0f) * fa) * (1.0f - ta);
    const float over = (static_cast<float>(hat[c]) / 255.0f) * ta;
    out[c] = truncated((under + over) / a * 255.0f);
  }
  out[3] = truncated(a * 255.0f);
  return out;
}

RgbaImage blended_face(const DecodedPng& skin) {
  RgbaImage face = crop(skin, clamped_square(8, 8, skin.width, skin.height));
  const RgbaImage hat = crop(skin, clamped_square(40, 8, skin.width, skin.height));
  // Only the part both squares have is blended: a narrower hat leaves the face's remaining columns
  // as they were.
  for (unsigned y = 0; y < std::min(face.height, hat.height); ++y) {
    for (unsigned x = 0; x < std::min(face.width, hat.width); ++x) {
      put(face, x, y, blend_pixel(pixel_of(face, x, y), pixel_of(hat, x, y)));
    }
  }
  return face;
}

RgbaImage scale_nearest(const RgbaImage& face, unsigned size) {
  if (face.width == size && face.height == size) return face;
  RgbaImage head{size, size, std::vector<std::uint8_t>(std::size_t{size} * size * 4)};
  // A picture too small to hold a face yields a transparent head; further on, extent - 1 would
  // wrap around for it.
  if (face.width == 0 || face.height == 0) return head;
  const float rx = static_cast<float>(face.width) / static_cast<float>(size);
  const float ry = static_cast<float>(face.height) / static_cast<float>(size);
  const auto source = [](unsigned at, float ratio, unsigned extent) {
    // Samples at the pixel's centre: from 8 to 20 the ratio is 0.4, so pixel 3 takes 3.5 × 0.4 =
    // 1.4, which is column 1. The minimum keeps a product that rounds up to the extent inside the
    // face.
    return std::min(static_cast<unsigned>(std::floor((static_cast<float>(at) + 0.5f) * ratio)),
                    extent - 1);
  };
  std::vector<unsigned> columns(size);
  for (unsigned x = 0; x < size; ++x) columns[x] = source(x, rx, face.width);
  const std::size_t stride = std::size_t{size} * 4;
  // Empty until a row has been drawn, so the copy below, which reads the row above, cannot happen
  // on the first one.
  std::optional<unsigned> previous;
  for (unsigned y = 0; y < size; ++y) {
    std::uint8_t* row = head.rgba.data() + y * stride;
    const unsigned sy = source(y, ry, face.height);
    // Rows that take the same face row are the same: copy the one drawn before.
    if (previous == sy) {
      std::copy_n(row - stride, stride, row);
      continue;
    }
    for (unsigned x = 0; x < size; ++x) put(head, x, y, pixel_of(face, columns[x], sy));
    previous = sy;
  }
  return head;
}

}  // namespace fernwick::skins::images
