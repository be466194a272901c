#pragma once

// Pictures drawn by the tests and written with libpng's own writer, independent of the
// launcher's encoder; and a reader for the PNG files the launcher answers with.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fernwick::test {

using Rgba = std::array<std::uint8_t, 4>;

/// An 8-bit RGBA picture, rows top to bottom; transparent black when new.
struct Picture {
  Picture() = default;
  Picture(unsigned w, unsigned h) : width(w), height(h), rgba(std::size_t{w} * h * 4) {}

  [[nodiscard]] Rgba at(unsigned x, unsigned y) const;
  void set(unsigned x, unsigned y, Rgba pixel);

  unsigned width = 0;
  unsigned height = 0;
  std::vector<std::uint8_t> rgba;
};

/// How a picture is laid out in its PNG file.
enum class PngLayout {
  kRgba,        ///< 8-bit RGBA
  kRgb,         ///< 8-bit RGB: the alpha is dropped
  kGray,        ///< 8-bit gray from the red channel
  kRgba16,      ///< 16-bit RGBA
  kPalette,     ///< palette of the picture's colours with their alpha (at most 256)
  kInterlaced,  ///< 8-bit RGBA, Adam7
};

/// The picture as a PNG file.
std::string png_file(const Picture& picture, PngLayout layout = PngLayout::kRgba);

/// A PNG file read back as 8-bit RGBA; fails the test (and answers an empty picture) when it
/// does not read.
Picture read_png_file(std::string_view bytes);

/// A skin of the given size whose every pixel tells where it lies: (x, y, 77, 255); the hat
/// layer's pixels are transparent.
Picture skin_picture(unsigned width, unsigned height);

/// A cape of the given size, filled with one opaque colour.
Picture cape_picture(unsigned width, unsigned height);

}  // namespace fernwick::test
