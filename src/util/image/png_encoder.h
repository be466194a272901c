#pragma once

#include <string>

#include "util/image/rgba_image.h"

namespace fernwick::util::image {

/// `image` as a PNG file (8-bit RGBA). Tuned for flat pixel art: one cheap filter and fast
/// deflate. Throws fernwick::Error when libpng fails.
std::string encode_png(const RgbaImage& image);

}  // namespace fernwick::util::image
