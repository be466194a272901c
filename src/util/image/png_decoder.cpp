#include "util/image/png_decoder.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <string>
#include <vector>

#include <fmt/format.h>

namespace fernwick::util::image {
namespace {

// Ancillary chunks (text, colour profiles) may not expand beyond this in memory.
constexpr png_alloc_size_t kChunkMemoryLimit = 1u << 20;

// The decoder's state. libpng reports failures by longjmp, which skips C++ destructors, so
// everything with one lives here, outside the frames that libpng jumps across.
struct Decoding {
  std::string_view bytes;
  std::size_t at = 0;
  std::string error;
  png_structp png = nullptr;
  png_infop info = nullptr;
};

[[noreturn]] void on_error(png_structp png, png_const_charp message) {
  auto* decoding = static_cast<Decoding*>(png_get_error_ptr(png));
  decoding->error = message;
  png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}

void read_bytes(png_structp png, png_bytep out, png_size_t length) {
  auto* decoding = static_cast<Decoding*>(png_get_io_ptr(png));
  if (decoding->bytes.size() - decoding->at < length) png_error(png, "unexpected end of file");
  std::memcpy(out, decoding->bytes.data() + decoding->at, length);
  decoding->at += length;
}

std::uint32_t big_endian(std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<std::uint8_t>(bytes[at + i]);
  return value;
}

[[noreturn]] void fail(std::string_view reason) {
  throw ImageError(fmt::format("Format error decoding Png: {}", reason));
}

// The size the header declares, refused before libpng allocates anything for it.
void check_declared_size(std::string_view bytes, unsigned max_side) {
  // Signature, chunk length, "IHDR", width, height.
  if (bytes.size() < 24 || bytes.substr(12, 4) != "IHDR") return;  // libpng names the fault
  const std::uint32_t width = big_endian(bytes, 16);
  const std::uint32_t height = big_endian(bytes, 20);
  if (width > max_side || height > max_side) {
    fail(fmt::format("the image is {}×{} pixels, larger than the limit of {}×{}", width, height,
                     max_side, max_side));
  }
}

// Reads the header and sets the conversion to 8-bit RGBA. False after a libpng failure.
bool read_header(Decoding& d, unsigned max_side) {
  if (setjmp(png_jmpbuf(d.png))) return false;
  png_set_user_limits(d.png, max_side, max_side);
  png_set_chunk_malloc_max(d.png, kChunkMemoryLimit);
  png_set_read_fn(d.png, &d, read_bytes);
  png_read_info(d.png, d.info);
  png_set_expand(d.png);
  png_set_strip_16(d.png);
  png_set_gray_to_rgb(d.png);
  png_set_add_alpha(d.png, 0xff, PNG_FILLER_AFTER);
  return true;
}

// Decodes every row of every pass into `rows` (one pointer per image row) and reads the
// chunks after the image. False after a libpng failure.
bool read_rows(Decoding& d, const std::vector<png_bytep>& rows) {
  if (setjmp(png_jmpbuf(d.png))) return false;
  const int passes = png_set_interlace_handling(d.png);
  png_read_update_info(d.png, d.info);
  if (png_get_rowbytes(d.png, d.info) != png_get_image_width(d.png, d.info) * 4) {
    png_error(d.png, "unexpected row layout");
  }
  for (int pass = 0; pass < passes; ++pass) {
    for (png_bytep row : rows) png_read_row(d.png, row, nullptr);
  }
  png_read_end(d.png, nullptr);
  return true;
}

}  // namespace

bool has_png_signature(std::string_view bytes) { return bytes.starts_with(kPngSignature); }

DecodedPng decode_png(std::string_view bytes, const PngReadLimits& limits) {
  if (!has_png_signature(bytes)) throw ImageError("The image format could not be determined");
  check_declared_size(bytes, limits.max_side);
  Decoding d{.bytes = bytes};
  d.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &d, on_error, on_warning);
  d.info = d.png ? png_create_info_struct(d.png) : nullptr;
  if (d.info == nullptr) {
    png_destroy_read_struct(&d.png, nullptr, nullptr);
    fail("out of memory");
  }
  DecodedPng decoded;
  std::vector<std::uint8_t> scratch;
  std::vector<png_bytep> rows;
  bool read = read_header(d, limits.max_side);
  if (read) {
    decoded.width = png_get_image_width(d.png, d.info);
    decoded.height = png_get_image_height(d.png, d.info);
    const unsigned kept = std::min(decoded.height, limits.keep_rows);
    const std::size_t stride = std::size_t{decoded.width} * 4;
    decoded.top = {decoded.width, kept, std::vector<std::uint8_t>(stride * kept)};
    scratch.resize(stride);
    rows.resize(decoded.height, scratch.data());
    for (unsigned y = 0; y < kept; ++y) rows[y] = decoded.top.rgba.data() + y * stride;
    read = read_rows(d, rows);
  }
  png_destroy_read_struct(&d.png, &d.info, nullptr);
  if (!read) fail(d.error);
  return decoded;
}

}  // namespace fernwick::util::image
