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
  // A head repeats every row of the face many times over; unfiltered, the repeats are found by
  // deflate at once and no filter pass is spent on them.
  return util::image::encode_png(scale_nearest(blended_face(skin), size),
                                 util::image::PngFilter::kNone);
}

}  // namespace fernwick::skins::images
