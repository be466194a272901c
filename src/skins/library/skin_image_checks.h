#pragma once

#include <string_view>

namespace fernwick::skins::library {

/// Widest and tallest skin or cape decoded; a larger header fails as a damaged picture.
inline constexpr unsigned kLargestLibraryImage = 1024;

/// A skin the library takes: a PNG that decodes whole and is 64×64 or 64×32. Throws
/// LibraryError "Файл не является PNG", "Не удалось прочитать изображение: {}" or
/// "Скин должен быть 64×64 или 64×32 пикселя (получено {}×{})".
void validate_skin_image(std::string_view bytes);

/// A cape the library takes: a PNG that decodes whole, twice as wide as high. Throws
/// LibraryError "skins.error.notPng", "skins.error.unreadable" or "skins.error.capeShape"
/// (the last two logged as warnings).
void validate_cape_image(std::string_view bytes);

}  // namespace fernwick::skins::library
