#include "skins/images/head_render.h"

#include <algorithm>

#include "skins/images/head_pixels.h"
#include "util/image/png_decoder.h"
#include "util/image/png_encoder.h"

namespace fernwick::skins::images {

unsigned effective_head_size(std::optional<std::uint32_t> size) {
  if (!size) return kDefaultHeadSize;
  return std::clamp<std::uint32_t>(*size, kSmallestHead, kLargestHead);
}

std::string render_head(std::string_view skin_png, unsigned size) {
  // Only the rows of the face and the hat are kept; the rest is decoded to check it and dropped.
  const auto skin =
      util::image::decode_png(skin_png, {.max_side = kLargestHeadSource, .keep_rows = kHeadRows});
  return util::image::encode_png(scale_nearest(blended_face(skin), size));
}

}  // namespace fernwick::skins::images
