#pragma once

#include <string>
#include <string_view>

#include "core/error.h"

namespace fernwick::skins::mojang {

/// Text that is not strict base64; the message names the fault.
class Base64Error : public Error {
 public:
  using Error::Error;
};

/// Decodes standard base64 (RFC 4648 alphabet) strictly: canonical "=" padding required, a last
/// symbol with leftover bits refused, no other character (white space included). Throws
/// Base64Error with "Invalid symbol {byte}, offset {offset}.", "Invalid input length: {}",
/// "Invalid last symbol {byte}, offset {offset}." or "Invalid padding".
std::string decode_base64_strict(std::string_view text);

}  // namespace fernwick::skins::mojang
