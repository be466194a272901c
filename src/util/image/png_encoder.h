#pragma once

#include <string>

#include "util/image/rgba_image.h"

namespace fernwick::util::image {

/// How the rows are prepared for compression.
enum class PngFilter {
  kSub,   ///< each byte less the one to its left: flat areas become zeros
  kNone,  ///< rows as they are: a picture of repeated rows compresses as fast as it can
};

/// `image` as a PNG file (8-bit RGBA), tuned for flat pixel art: one filter for every row and
/// fast deflate. Throws fernwick::Error when libpng fails.
std::string encode_png(const RgbaImage& image, PngFilter filter = PngFilter::kSub);

}  // namespace fernwick::util::image
