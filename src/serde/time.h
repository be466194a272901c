#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "serde/codec.h"

namespace fernwick::serde {

/// Nanoseconds since 1970-01-01T00:00:00Z.
using UtcNanos = std::chrono::sys_time<std::chrono::nanoseconds>;

/// RFC 3339 text of an instant in UTC: "2024-05-01T12:00:00Z", with ".250", ".000001" or
/// nine fraction digits only when the sub-second part needs them.
std::string format_rfc3339(UtcNanos instant);

/// Parses an RFC 3339 date and time ("T", "t" or a space between date and time; "Z", "z" or a
/// numeric offset) into UTC. On failure returns nothing and sets `error` to the reason
/// ("premature end of input", "input contains invalid characters", "input is out of range",
/// "trailing input").
std::optional<UtcNanos> parse_rfc3339(std::string_view text, std::string& error);

/// Time points of the system clock are written and read as RFC 3339 texts in UTC.
template <class Duration>
struct Codec<std::chrono::sys_time<Duration>> {
  using TimePoint = std::chrono::sys_time<Duration>;
  static constexpr std::string_view kExpecting = "an RFC 3339 formatted date and time string";

  static void write(Writer& w, const TimePoint& v) {
    w.put('"');
    w.raw(format_rfc3339(std::chrono::time_point_cast<std::chrono::nanoseconds>(v)));
    w.put('"');
  }
  static void read(Reader& r, TimePoint& out) {
    const int c = r.peek_ws();
    if (c == Reader::kEof) r.fail_peek("EOF while parsing a value");
    if (c != '"') r.invalid_type(kExpecting);
    std::string error;
    const auto parsed = parse_rfc3339(r.read_string(), error);
    if (!parsed) r.fail_here(error);
    out = std::chrono::time_point_cast<Duration>(*parsed);
  }
  static void read(const Value& v, TimePoint& out) {
    if (!v.is_string()) throw Error(msg::invalid_type(v.describe(), kExpecting));
    std::string error;
    const auto parsed = parse_rfc3339(v.as_string(), error);
    if (!parsed) throw Error(error);
    out = std::chrono::time_point_cast<Duration>(*parsed);
  }
};

}  // namespace fernwick::serde
