#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace fernwick::skins::images {

/// The side of a head when the page names none, and the bounds of a named one.
inline constexpr unsigned kDefaultHeadSize = 64;
inline constexpr unsigned kSmallestHead = 8;
inline constexpr unsigned kLargestHead = 512;

/// Widest and tallest skin a head is drawn from.
inline constexpr unsigned kLargestHeadSource = 4096;

/// 64 without a size, else the size clamped to 8..512.
unsigned effective_head_size(std::optional<std::uint32_t> size);

/// The head of a skin as a size×size PNG (8-bit RGBA): the face with its hat layer, scaled by
/// nearest neighbour. Throws util::image::ImageError with the decoder's text (a skin over
/// kLargestHeadSource per side is refused from its header) or the encoder's.
std::string render_head(std::string_view skin_png, unsigned size);

}  // namespace fernwick::skins::images
