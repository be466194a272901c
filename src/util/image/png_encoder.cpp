/*
 * Compresses an RGBA picture with libpng and gathers the file in a string that grows as libpng
 * hands over bytes through a callback. libpng reports errors by a long jump, so the resources are
 * set up before the jump point, and each way out destroys the libpng structs.
 */
#include "util/image/png_encoder.h"

#include <png.h>

#include "core/error.h"

namespace fernwick::util::image {
namespace {

void append(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::string*>(png_get_io_ptr(png));
  out->append(reinterpret_cast<const char*>(data), length);
}

// A null callback would make libpng fall back to its own flush, which takes the I/O pointer for a
// FILE.
void flush(png_structp) {}

}  // namespace

std::string encode_png(const RgbaImage& image, PngFilter filter) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    throw Error("Failed to start the PNG encoder");
  }
  std::string out;
  std::vector<png_bytep> rows(image.height);
  for (unsigned y = 0; y < image.height; ++y) {
    // Widened before multiplying, so large pictures do not wrap; with width 16, row 2 starts at
    // byte 128.
    rows[y] = const_cast<png_bytep>(image.rgba.data() + std::size_t{y} * image.width * 4);
  }
  // Errors in the calls below land here; out and rows are built earlier so that the jump skips no
  // destructor.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw Error("Failed to encode a PNG picture");
  }
  png_set_write_fn(png, &out, append, flush);
  png_set_IHDR(png, info, image.width, image.height, 8, PNG_COLOR_TYPE_RGB_ALPHA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // Flat pixel art (icons, heads): one cheap filter and fast deflate keep the files small and
  // fast to write.
  png_set_filter(png, PNG_FILTER_TYPE_BASE,
                 filter == PngFilter::kNone ? PNG_FILTER_NONE : PNG_FILTER_SUB);
  png_set_compression_level(png, 1);
  png_set_rows(png, info, rows.data());
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

}  // namespace fernwick::util::image
