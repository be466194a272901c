/*
 * Decides whether bytes may enter the library as a skin or a cape. Each check runs from cheap to
 * costly: signature, full decode, then dimensions, and a refusal is thrown as LibraryError.
 */
#include "skins/library/skin_image_checks.h"

#include <fmt/format.h>

#include "core/log.h"
#include "skins/library/library_error.h"
#include "util/image/png_decoder.h"

namespace fernwick::skins::library {
namespace {

// The PNG signature is 8 bytes long, so a ninth means something follows it. A bare signature is
// therefore reported as not a PNG rather than as a damaged picture.
bool has_signature(std::string_view bytes) {
  return bytes.size() >= 9 && util::image::has_png_signature(bytes);
}

// The picture's size once every row decoded; no pixel is kept.
util::image::DecodedPng decode(std::string_view bytes) {
  return util::image::decode_png(bytes, {.max_side = kLargestLibraryImage, .keep_rows = 0});
}

}  // namespace

void validate_skin_image(std::string_view bytes) {
  if (!has_signature(bytes)) throw LibraryError("Файл не является PNG");
  util::image::DecodedPng image;
  try {
    image = decode(bytes);
  } catch (const util::image::ImageError& error) {
    throw LibraryError(fmt::format("Не удалось прочитать изображение: {}", error.what()));
  }
  // The width is fixed at 64, so a 128×128 skin is refused even though it decodes.
  if (image.width != 64 || (image.height != 64 && image.height != 32)) {
    throw LibraryError(fmt::format("Скин должен быть 64×64 или 64×32 пикселя (получено {}×{})",
                                   image.width, image.height));
  }
}

void validate_cape_image(std::string_view bytes) {
  if (!has_signature(bytes)) throw LibraryError("skins.error.notPng");
  auto& logger = log::logger("profile::skin_library");
  util::image::DecodedPng image;
  try {
    image = decode(bytes);
  } catch (const util::image::ImageError& error) {
    // The decoder's detail goes only to the log; the page gets a message key.
    logger.warn("cape image unreadable: {}", error.what());
    throw LibraryError("skins.error.unreadable");
  }
  // Any scale passes: 64×32 does, while 64×64 fails because 2 × 64 is 128. The decode limit of
  // 1024 per side keeps the product from overflowing.
  if (image.width != 2 * image.height) {
    logger.warn("cape rejected: {}x{} is not 2:1", image.width, image.height);
    throw LibraryError("skins.error.capeShape");
  }
}

}  // namespace fernwick::skins::library
