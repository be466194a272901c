#pragma once

#include <cstdint>
#include <vector>

namespace fernwick::util::image {

/// An 8-bit RGBA picture, rows top to bottom.
struct RgbaImage {
  unsigned width = 0;
  unsigned height = 0;
  std::vector<std::uint8_t> rgba;  ///< width * height * 4 bytes.
};

}  // namespace fernwick::util::image
