#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace fernwick::serde {

__extension__ typedef __int128 int128;
__extension__ typedef unsigned __int128 uint128;

/// Appends the shortest decimal text that reads back as `value`, the way the writer prints
/// doubles: "1.0", "0.25", "1e16", "1.5e-7". Non-finite values have no JSON form; callers write
/// null for them.
void append_double(std::string& out, double value);

/// Appends the decimal digits of a 128-bit integer (with a minus sign when negative).
void append_uint128(std::string& out, uint128 value);
void append_int128(std::string& out, int128 value);

/// The value of an unsigned run of decimal digits, or nothing when it does not fit 128 bits.
std::optional<uint128> parse_uint128_digits(std::string_view digits);

/// A number as the reader classifies it: a non-negative integer that fits 64 bits, a negative
/// one that fits 64 bits, or anything else held as a double. The raw text stays available for
/// the 128-bit readers.
struct Number {
  enum class Kind { Unsigned, Signed, Float };
  Kind kind = Kind::Unsigned;
  uint64_t u = 0;
  int64_t i = 0;
  double f = 0;
};

/// Classifies the text of a well-formed JSON number. Returns nothing when the text is an integer
/// or a decimal that overflows a double ("number out of range").
std::optional<Number> classify_number(std::string_view text);

}  // namespace fernwick::serde
