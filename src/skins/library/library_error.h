#pragma once

#include "core/error.h"

namespace fernwick::skins::library {

/// A failure of the skin library; the text is final (Russian texts and message keys of the
/// page included) and reaches the page as it is.
class LibraryError : public Error {
 public:
  using Error::Error;
};

/// The answer for an id that names no entry (or could name no file).
inline constexpr const char* kSkinNotFound = "Скин не найден";

}  // namespace fernwick::skins::library
