#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "serde/codec.h"

namespace fernwick::serde {

/// Nanoseconds since 1970-01-01T00:00:00Z (years 1678 to 2261).
using UtcNanos = std::chrono::sys_time<std::chrono::nanoseconds>;

/// An instant as whole seconds since 1970-01-01T00:00:00Z (negative before) plus nanoseconds.
struct UtcInstant {
  int64_t seconds = 0;
  uint32_t nanos = 0;
};

/// RFC 3339 text of an instant in UTC: "2024-05-01T12:00:00Z", with ".250", ".000001" or
/// nine fraction digits only when the sub-second part needs them.
std::string format_rfc3339(UtcInstant instant);

/// Parses an RFC 3339 date and time ("T", "t" or a space between date and time; "Z", "z" or a
/// numeric offset) into UTC. An instant whose UTC year falls outside 0000 to 9999 is refused, so
/// that whatever reads also writes back to a text that reads. On failure returns nothing and sets
/// `error` to the reason ("premature end of input", "input contains invalid characters",
/// "input is out of range", "trailing input").
std::optional<UtcInstant> parse_rfc3339(std::string_view text, std::string& error);

namespace detail {

template <class Duration>
UtcInstant to_instant(std::chrono::sys_time<Duration> v) {
  const auto whole = std::chrono::floor<std::chrono::seconds>(v);
  const auto rest = std::chrono::duration_cast<std::chrono::nanoseconds>(v - whole);
  return {whole.time_since_epoch().count(), static_cast<uint32_t>(rest.count())};
}

/// The time point of an instant, or nothing when Duration cannot hold it.
template <class Duration>
std::optional<std::chrono::sys_time<Duration>> from_instant(UtcInstant instant) {
  using namespace std::chrono;
  constexpr int64_t kMax = duration_cast<seconds>(Duration::max()).count() - 1;
  constexpr int64_t kMin = duration_cast<seconds>(Duration::min()).count() + 1;
  if (instant.seconds > kMax || instant.seconds < kMin) return std::nullopt;
  return sys_time<Duration>(duration_cast<Duration>(seconds(instant.seconds)) +
                            duration_cast<Duration>(nanoseconds(instant.nanos)));
}

template <class Duration>
bool read_time(std::string_view text, std::chrono::sys_time<Duration>& out, std::string& error) {
  const auto instant = parse_rfc3339(text, error);
  if (!instant) return false;
  const auto point = from_instant<Duration>(*instant);
  if (!point) {
    error = "input is out of range";
    return false;
  }
  out = *point;
  return true;
}

}  // namespace detail

/// Time points of the system clock are written and read as RFC 3339 texts in UTC.
template <class Duration>
struct Codec<std::chrono::sys_time<Duration>> {
  using TimePoint = std::chrono::sys_time<Duration>;
  static constexpr std::string_view kExpecting = "an RFC 3339 formatted date and time string";

  static void write(Writer& w, const TimePoint& v) {
    w.put('"');
    w.raw(format_rfc3339(detail::to_instant(v)));
    w.put('"');
  }
  static void read(Reader& r, TimePoint& out) {
    const int c = r.peek_ws();
    if (c == Reader::kEof) r.fail_peek("EOF while parsing a value");
    if (c != '"') r.invalid_type(kExpecting);
    std::string error;
    if (!detail::read_time(r.read_string(), out, error)) r.fail_here(error);
  }
  static void read(const Value& v, TimePoint& out) {
    if (!v.is_string()) throw Error(msg::invalid_type(v.describe(), kExpecting));
    std::string error;
    if (!detail::read_time(v.as_string(), out, error)) throw Error(error);
  }
};

}  // namespace fernwick::serde
