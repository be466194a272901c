#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace fernwick::net::http {

/// The standard reason phrase of a status code ("Not Found"), if the code has one.
std::optional<std::string_view> reason_phrase(std::uint16_t status);

/// The code, a blank and its reason phrase: "404 Not Found", "599 <unknown status code>".
std::string status_text(std::uint16_t status);

}  // namespace fernwick::net::http
