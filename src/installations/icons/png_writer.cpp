/*
 * Encodes RGBA pixels to a PNG in memory by giving libpng write callbacks that append to a string.
 * libpng reports errors by jumping back to the setjmp point, where the structs are freed and the
 * failure becomes an exception.
 */
#include "installations/icons/png_writer.h"

#include <png.h>

#include "core/error.h"

namespace fernwick::installations::icons {
namespace {

void append(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::string*>(png_get_io_ptr(png));
  out->append(reinterpret_cast<const char*>(data), length);
}

// The string needs no flushing, but a null callback would make libpng use its default, which
// treats the io pointer as a FILE.
void flush(png_structp) {}

}  // namespace

std::string encode_png(const Pixels& pixels) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    throw Error("Failed to start the PNG encoder");
  }
  std::string out;
  // Built before setjmp, like out, so that an error jump does not skip their destructors. The rows
  // point into pixels.rgba, which must hold width * height * 4 bytes.
  std::vector<png_bytep> rows(pixels.height);
  for (unsigned y = 0; y < pixels.height; ++y) {
    rows[y] = const_cast<png_bytep>(pixels.rgba.data() + std::size_t{y} * pixels.width * 4);
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw Error("Failed to encode a PNG picture");
  }
  png_set_write_fn(png, &out, append, flush);
  png_set_IHDR(png, info, pixels.width, pixels.height, 8, PNG_COLOR_TYPE_RGB_ALPHA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // Drawn once while the launcher is built: the smallest file is worth the slowest deflate.
  png_set_compression_level(png, 9);
  png_set_rows(png, info, rows.data());
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

}  // namespace fernwick::installations::icons
