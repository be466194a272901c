#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace fernwick::accounts::microsoft {

/// The hint of a refused Xbox Live request: the text of its XErr code when the body carries
/// one, else the outage text for a 5xx status, else none.
std::optional<std::string> xsts_error_message(std::uint16_t status, std::string_view body);

/// The hint of a refused game services login; the body is not looked at.
std::optional<std::string> minecraft_login_error_message(std::uint16_t status,
                                                         std::string_view body);

}  // namespace fernwick::accounts::microsoft
