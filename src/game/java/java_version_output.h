#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace fernwick::game::java {

/// The text between the first `version "` and the next double quote of a `-version` output;
/// nothing when either is missing. The version may be empty.
std::optional<std::string> parse_java_version(std::string_view output);

/// As parse_java_version, but an empty text when the version cannot be found.
std::string java_version_from_output(std::string_view output);

/// The major version of a version text: "1.8.0_392" gives 8, "17.0.9" 17, "21" 21, "13-ea"
/// and "17-internal" the number before their suffix; anything that does not read ("1", "-ea",
/// "") gives 0.
std::uint8_t java_major_version(std::string_view version);

/// The vendor named by a `-version` output ("Eclipse Adoptium", "OpenJDK", "Oracle", ...,
/// "Unknown").
std::string java_vendor_of(std::string_view output);

}  // namespace fernwick::game::java
