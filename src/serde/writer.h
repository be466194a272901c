#pragma once

#include <charconv>
#include <concepts>
#include <string>
#include <string_view>

#include "serde/number.h"

namespace fernwick::serde {

/// Compact JSON output into a growing text: no whitespace anywhere, no line break at the end.
/// Writing into text cannot fail.
class Writer {
 public:
  explicit Writer(std::string& out) : out_(out) {}

  std::string& text() { return out_; }
  void put(char c) { out_.push_back(c); }
  void raw(std::string_view text) { out_.append(text); }
  void null() { out_.append("null", 4); }
  void boolean(bool value) { value ? out_.append("true", 4) : out_.append("false", 5); }

  template <std::integral I>
  void integer(I value) {
    char buffer[24];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    (void)ec;
    out_.append(buffer, static_cast<size_t>(end - buffer));
  }
  void integer(uint128 value) { append_uint128(out_, value); }
  void integer(int128 value) { append_int128(out_, value); }
  /// Shortest round-trip form ("1.0", "2.5e-7"); a non-finite value is written as null.
  void floating(double value);

  /// A JSON string: the quote, the backslash and the control characters are escaped (\b \t \n
  /// \f \r by letter, the rest as \u00xx with lower-case hex digits); every other byte,
  /// non-ASCII UTF-8 included, is copied unchanged.
  void string(std::string_view text);

  /// `"key":` for a key that needs no escaping (declared keys).
  void key(std::string_view key) {
    out_.push_back('"');
    out_.append(key);
    out_.append("\":", 2);
  }

 private:
  std::string& out_;
};

}  // namespace fernwick::serde
