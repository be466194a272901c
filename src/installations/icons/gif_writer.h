#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace fernwick::installations::icons {

/// One frame of an animation: one palette index per pixel, rows top to bottom.
struct GifFrame {
  std::vector<std::uint8_t> indices;
};

/// A looping GIF89a animation over one 256-colour palette (RGB triples).
struct GifAnimation {
  unsigned width = 0;
  unsigned height = 0;
  std::array<std::uint8_t, 256 * 3> palette{};
  std::vector<GifFrame> frames;
  unsigned delay_centiseconds = 10;
};

/// The GIF file of `animation`, each frame packed with the format's LZW codes (9 to 12 bits
/// wide, the table cleared when it is full).
std::string encode_gif(const GifAnimation& animation);

}  // namespace fernwick::installations::icons
