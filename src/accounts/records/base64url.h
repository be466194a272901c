#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace fernwick::accounts::records {

/// Base64 in the URL-safe alphabet without padding (RFC 4648 section 5).
std::string base64url(std::string_view bytes);

/// The bytes of unpadded URL-safe base64, or none for any other character (padding included)
/// or an impossible length.
std::optional<std::string> decode_base64url(std::string_view text);

}  // namespace fernwick::accounts::records
