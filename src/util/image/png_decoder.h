#pragma once

#include <climits>
#include <string_view>

#include "core/error.h"
#include "util/image/rgba_image.h"

namespace fernwick::util::image {

/// A picture that could not be read; the text is the decoder's.
class ImageError : public Error {
 public:
  using Error::Error;
};

/// What a PNG reader accepts and keeps.
struct PngReadLimits {
  /// Widest and tallest picture accepted, checked in the file's header before any pixel is
  /// decoded, so that a few bytes declaring a huge picture cost nothing.
  unsigned max_side = 4096;
  /// Rows kept in memory; the rows below are decoded (damage there still fails) and dropped.
  unsigned keep_rows = UINT_MAX;
};

/// A decoded PNG: its full size and its first rows as 8-bit RGBA.
struct DecodedPng {
  unsigned width = 0;
  unsigned height = 0;
  RgbaImage top;  ///< `width` wide, min(height, keep_rows) rows
};

/// The eight bytes every PNG file starts with.
inline constexpr std::string_view kPngSignature{"\x89PNG\r\n\x1a\n", 8};

/// Whether `bytes` start with the PNG signature.
bool has_png_signature(std::string_view bytes);

/// Decodes a whole PNG file, every row and every chunk up to its end, into 8-bit RGBA (alpha
/// 255 where the picture has none). Throws ImageError: "The image format could not be
/// determined" for other bytes, "Format error decoding Png: {}" with the reason otherwise.
DecodedPng decode_png(std::string_view bytes, const PngReadLimits& limits = {});

}  // namespace fernwick::util::image
