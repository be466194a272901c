#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "serde/codec.h"

namespace fernwick::serde {

/// A UUID, written as 36 lower-case characters: hex digits in groups of 8, 4, 4, 4 and 12.
struct Uuid {
  std::array<uint8_t, 16> bytes{};

  /// The hyphenated lower-case text.
  std::string to_string() const;
  /// Reads the hyphenated form (any case), the 32-digit simple form, the braced form and the
  /// "urn:uuid:" form. On failure returns nothing and sets `error` to the reason
  /// (for example "invalid group count: expected 5, found 2").
  static std::optional<Uuid> parse(std::string_view text, std::string& error);

  auto operator<=>(const Uuid&) const = default;
};

template <>
struct Codec<Uuid> {
  static constexpr std::string_view kExpecting = "a formatted UUID string";
  static void write(Writer& w, const Uuid& v);
  static void read(Reader& r, Uuid& out);
  static void read(const Value& v, Uuid& out);
};

}  // namespace fernwick::serde
