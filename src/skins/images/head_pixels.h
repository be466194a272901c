#pragma once

#include <array>
#include <cstdint>

#include "util/image/png_decoder.h"
#include "util/image/rgba_image.h"

namespace fernwick::skins::images {

/// One 8-bit RGBA pixel.
using Pixel = std::array<std::uint8_t, 4>;

/// Rows of a skin that hold its face (8..15) and hat layer: what a head needs decoded.
inline constexpr unsigned kHeadRows = 16;

/// `hat` laid over `face` in single precision, each step rounded on its own: alpha 0 keeps
/// the face, alpha 255 takes the hat, otherwise source-over with every channel truncated.
Pixel blend_pixel(Pixel face, Pixel hat);

/// The face (8×8 at 8,8) of a skin with the hat layer (8×8 at 40,8) laid over it; each
/// rectangle is clamped to the picture, so a small skin gives a smaller or empty face.
util::image::RgbaImage blended_face(const util::image::DecodedPng& skin);

/// `face` scaled to size×size by nearest neighbour; an empty face gives a transparent square.
util::image::RgbaImage scale_nearest(const util::image::RgbaImage& face, unsigned size);

}  // namespace fernwick::skins::images
