/*
 * Writes RGBA pictures as PNG bytes in a chosen layout, reads PNG bytes back, and draws skin and
 * cape pictures to feed in. For writing, rows_of converts the pixels and collects the palette,
 * then libpng encodes the rows and passes its output to append. Reading uses libpng's simplified
 * interface and gives 8-bit RGBA whatever the layout was. A libpng error adds a test failure and
 * answers a default value, so callers get no exception from it.
 */
#include "support/png_pictures.h"

#include <png.h>

#include <csetjmp>
#include <map>

#include <gtest/gtest.h>

namespace fernwick::test {
namespace {

// libpng calls this for each piece of output; the io pointer is the string that png_file gave to
// png_set_write_fn.
void append(png_structp png, png_bytep data, png_size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<char*>(data), length);
}

// Has to exist although it does nothing: given a null flush function, libpng falls back to one
// that takes the io pointer for a FILE.
void flush(png_structp) {}

// The picture's rows in the layout's sample format.
std::vector<std::vector<std::uint8_t>> rows_of(const Picture& p, PngLayout layout,
                                               std::map<Rgba, std::uint8_t>& palette) {
  std::vector<std::vector<std::uint8_t>> rows(p.height);
  for (unsigned y = 0; y < p.height; ++y) {
    for (unsigned x = 0; x < p.width; ++x) {
      const Rgba c = p.at(x, y);
      auto& row = rows[y];
      switch (layout) {
        case PngLayout::kRgb: row.insert(row.end(), c.begin(), c.begin() + 3); break;
        // Takes red for the grey value, so only a picture with equal channels and full alpha comes
        // back unchanged.
        case PngLayout::kGray: row.push_back(c[0]); break;
        case PngLayout::kRgba16:
          // Writing the byte twice scales 8 bits to 16 exactly: 128 becomes 128 * 257 = 32896 and
          // 255 becomes 65535. It also makes the byte order irrelevant.
          for (std::uint8_t v : c) row.insert(row.end(), {v, v});
          break;
        case PngLayout::kPalette: {
          // A colour seen before keeps its index, and a new one takes the palette's size before
          // the insertion: 0, 1, 2 and so on. Indexes are one byte, so a picture for this layout
          // may hold at most 256 colours.
          const auto at = palette.try_emplace(c, static_cast<std::uint8_t>(palette.size())).first;
          row.push_back(at->second);
          break;
        }
        // Interlaced pictures also come here as whole rows, since libpng splits them into passes
        // itself.
        default: row.insert(row.end(), c.begin(), c.end());
      }
    }
  }
  return rows;
}

int color_type_of(PngLayout layout) {
  switch (layout) {
    case PngLayout::kRgb: return PNG_COLOR_TYPE_RGB;
    case PngLayout::kGray: return PNG_COLOR_TYPE_GRAY;
    case PngLayout::kPalette: return PNG_COLOR_TYPE_PALETTE;
    default: return PNG_COLOR_TYPE_RGB_ALPHA;
  }
}

}  // namespace

Rgba Picture::at(unsigned x, unsigned y) const {
  // Pixels lie row by row, 4 bytes each: with width 64, pixel (3, 2) starts at (2 * 64 + 3) * 4 =
  // 524. Widening y first keeps the product from overflowing 32 bits.
  const std::uint8_t* p = &rgba[(std::size_t{y} * width + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

void Picture::set(unsigned x, unsigned y, Rgba pixel) {
  std::copy(pixel.begin(), pixel.end(), &rgba[(std::size_t{y} * width + x) * 4]);
}

std::string png_file(const Picture& picture, PngLayout layout) {
  std::map<Rgba, std::uint8_t> palette;
  // Fills the palette too, so it must run before the colour tables are built.
  auto rows = rows_of(picture, layout, palette);
  std::vector<png_bytep> row_pointers;
  for (auto& row : rows) row_pointers.push_back(row.data());
  std::vector<png_color> colours;
  std::vector<png_byte> alphas;
  for (const auto& [c, index] : palette) {
    // The map goes by colour, not by index, so the tables grow to the highest index met: index 2
    // coming first makes 3 entries, and 0 and 1 are filled in later.
    colours.resize(std::max<std::size_t>(colours.size(), index + 1u));
    alphas.resize(colours.size());
    colours[index] = {c[0], c[1], c[2]};
    alphas[index] = c[3];
  }
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // An error inside the libpng calls below jumps back to this point, where setjmp then answers
  // non-zero.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    ADD_FAILURE() << "libpng could not write the test picture";
    return {};
  }
  png_set_write_fn(png, &out, append, flush);
  png_set_IHDR(png, info, picture.width, picture.height, layout == PngLayout::kRgba16 ? 16 : 8,
               color_type_of(layout),
               layout == PngLayout::kInterlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (layout == PngLayout::kPalette) {
    png_set_PLTE(png, info, colours.data(), static_cast<int>(colours.size()));
    // The palette itself has no alpha, so transparency goes in a table beside it with the same
    // indexes.
    png_set_tRNS(png, info, alphas.data(), static_cast<int>(alphas.size()), nullptr);
  }
  // libpng keeps these pointers without copying the rows, so both vectors must live until the
  // picture is written.
  png_set_rows(png, info, row_pointers.data());
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

Picture read_png_file(std::string_view bytes) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
    ADD_FAILURE() << "not a PNG: " << image.message;
    return {};
  }
  image.format = PNG_FORMAT_RGBA;
  // The size is known only once the header has been read. The row stride of 0 passed below means
  // rows without padding, which is how Picture stores them.
  Picture picture(image.width, image.height);
  if (!png_image_finish_read(&image, nullptr, picture.rgba.data(), 0, nullptr)) {
    ADD_FAILURE() << "PNG does not decode: " << image.message;
    return {};
  }
  return picture;
}

Picture skin_picture(unsigned width, unsigned height) {
  Picture skin(width, height);
  for (unsigned y = 0; y < height; ++y) {
    for (unsigned x = 0; x < width; ++x) {
      // The block with x from 40 to 47 and y from 8 to 15 is fully transparent, the rest opaque.
      // Red and green hold the pixel's own x and y, so up to 256 pixels a side a moved pixel shows
      // where it came from.
      const bool hat = y >= 8 && y < 16 && x >= 40 && x < 48;
      skin.set(x, y,
               {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 77,
                static_cast<std::uint8_t>(hat ? 0 : 255)});
    }
  }
  return skin;
}

Picture cape_picture(unsigned width, unsigned height) {
  Picture cape(width, height);
  for (unsigned y = 0; y < height; ++y) {
    // One opaque colour throughout, so the cape looks the same at any size.
    for (unsigned x = 0; x < width; ++x) cape.set(x, y, {200, 30, 40, 255});
  }
  return cape;
}

}  // namespace fernwick::test
