/*
 * Converts between RFC 3339 text and whole seconds plus nanoseconds since 1970. Parsing runs left
 * to right through one cursor object whose steps return false on failure and store a reason, so a
 * chain of && stops at the first fault and that reason reaches the caller. The date and time of
 * day are range-checked only after the whole text has been read, so malformed text is reported
 * ahead of a bad month or hour.
 */
#include "serde/time.h"

#include <cstdio>

namespace fernwick::serde {
namespace {

namespace chrono = std::chrono;

// The instants whose UTC text has a four-digit year: 0000-01-01T00:00:00Z to 9999-12-31T23:59:59Z.
constexpr int64_t kFirstSecond =
    int64_t{chrono::sys_days(chrono::year(0) / chrono::January / 1).time_since_epoch().count()} *
    86400;
constexpr int64_t kLastSecond =
    int64_t{
        chrono::sys_days(chrono::year(9999) / chrono::December / 31).time_since_epoch().count()} *
        86400 +
    86399;

// Sequential reader of the fixed-width fields of an RFC 3339 text.
class Fields {
 public:
  explicit Fields(std::string_view text) : text_(text) {}

  // Needs exactly `count` digits. On failure the cursor stays at the offending character and `out`
  // holds the part read so far.
  bool digits(int count, int& out) {
    out = 0;
    for (int i = 0; i < count; ++i) {
      if (pos_ >= text_.size()) return fail("premature end of input");
      const char c = text_[pos_];
      if (c < '0' || c > '9') return fail("input contains invalid characters");
      out = out * 10 + (c - '0');
      ++pos_;
    }
    return true;
  }
  // `accepted` is a set of alternatives, not a sequence: one character is consumed, so "Tt " takes
  // any one of the three.
  bool literal(std::string_view accepted) {
    if (pos_ >= text_.size()) return fail("premature end of input");
    if (accepted.find(text_[pos_]) == std::string_view::npos) {
      return fail("input contains invalid characters");
    }
    ++pos_;
    return true;
  }
  // The NUL returned at the end matches no digit, point or sign, so callers can test the result
  // without a bounds check.
  char peek() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }
  void bump() { ++pos_; }
  bool done() const { return pos_ >= text_.size(); }
  bool fail(const char* reason) {
    error_ = reason;
    return false;
  }
  const std::string& error() const { return error_; }

 private:
  std::string_view text_;
  size_t pos_ = 0;
  std::string error_;
};

// Fraction digits after the point: at least one; digits past the ninth are dropped.
bool read_fraction(Fields& f, int64_t& nanos) {
  nanos = 0;
  int count = 0;
  while (f.peek() >= '0' && f.peek() <= '9') {
    // Digits past the ninth are still consumed, or they would be taken for the offset. The value
    // is cut, not rounded.
    if (count < 9) nanos = nanos * 10 + (f.peek() - '0');
    ++count;
    f.bump();
  }
  if (count == 0)
    return f.fail(f.done() ? "premature end of input" : "input contains invalid characters");
  // Scales a short fraction to nanoseconds: ".25" gives 25 after two digits, and seven more
  // factors of ten make 250000000.
  for (int i = count; i < 9; ++i) nanos *= 10;
  return true;
}

bool read_offset(Fields& f, int& offset_minutes) {
  offset_minutes = 0;
  const char c = f.peek();
  if (c == 'Z' || c == 'z') {
    f.bump();
    return true;
  }
  if (!f.literal("+-")) return false;
  int hours = 0;
  int minutes = 0;
  if (!f.digits(2, hours) || !f.literal(":") || !f.digits(2, minutes)) return false;
  if (hours > 23 || minutes > 59) return f.fail("input is out of range");
  // The sign comes from the character peeked before literal() consumed it: "-05:30" gives -(5 * 60
  // + 30) = -330.
  offset_minutes = (c == '-' ? -1 : 1) * (hours * 60 + minutes);
  return true;
}

}  // namespace

std::string format_rfc3339(UtcInstant instant) {
  // Rounds towards the earlier day, because plain division would put second -1 in day 0 with a
  // negative time of day. Here -1 gives -((1 + 86399) / 86400) = day -1 and second 86399, which is
  // 1969-12-31T23:59:59.
  const int64_t day_count =
      instant.seconds >= 0 ? instant.seconds / 86400 : -((-instant.seconds + 86399) / 86400);
  const int64_t second_of_day = instant.seconds - day_count * 86400;
  const chrono::year_month_day date{chrono::sys_days(chrono::days(day_count))};
  char buffer[64];
  int n = std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02d:%02d:%02d",
                        static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                        static_cast<unsigned>(date.day()), static_cast<int>(second_of_day / 3600),
                        static_cast<int>(second_of_day / 60 % 60),
                        static_cast<int>(second_of_day % 60));
  const int64_t nanos = instant.nanos;
  // The tests must run from coarse to fine, since a multiple of 1000000 is also a multiple of 1000
  // and would otherwise get six digits.
  if (nanos % 1000000 == 0 && nanos != 0) {
    n += std::snprintf(buffer + n, sizeof buffer - static_cast<size_t>(n), ".%03lld",
                       static_cast<long long>(nanos / 1000000));
  } else if (nanos % 1000 == 0 && nanos != 0) {
    n += std::snprintf(buffer + n, sizeof buffer - static_cast<size_t>(n), ".%06lld",
                       static_cast<long long>(nanos / 1000));
  } else if (nanos != 0) {
    n += std::snprintf(buffer + n, sizeof buffer - static_cast<size_t>(n), ".%09lld",
                       static_cast<long long>(nanos));
  }
  std::string out(buffer, static_cast<size_t>(n));
  out.push_back('Z');
  return out;
}

std::optional<UtcInstant> parse_rfc3339(std::string_view text, std::string& error) {
  Fields f(text);
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, offset = 0;
  int64_t nanos = 0;
  bool ok = f.digits(4, y) && f.literal("-") && f.digits(2, mo) && f.literal("-") &&
            f.digits(2, d) && f.literal("Tt ") && f.digits(2, h) && f.literal(":") &&
            f.digits(2, mi) && f.literal(":") && f.digits(2, s);
  if (ok && f.peek() == '.') {
    f.bump();
    ok = read_fraction(f, nanos);
  }
  ok = ok && read_offset(f, offset);
  if (ok && !f.done()) ok = f.fail("trailing input");
  // Second 60 is let through for leap seconds; the sum below turns it into the first second of the
  // next minute.
  if (ok && (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 60)) {
    ok = f.fail("input is out of range");
  }
  const chrono::year_month_day date{chrono::year(y), chrono::month(static_cast<unsigned>(mo)),
                                    chrono::day(static_cast<unsigned>(d))};
  // Catches days the plain range test accepts, such as 30 February, or 29 February outside a leap
  // year.
  if (ok && !date.ok()) ok = f.fail("input is out of range");
  if (!ok) {
    error = f.error();
    return std::nullopt;
  }
  const int64_t day_seconds =
      static_cast<int64_t>(chrono::sys_days(date).time_since_epoch().count()) * 86400;
  // The offset is subtracted because the text gives local time: 12:00:00+02:00 is 43200 - 7200 =
  // 36000, or 10:00:00 UTC.
  const int64_t seconds = day_seconds + h * 3600 + mi * 60 + s - offset * 60;
  // An offset can carry the instant into year -1 or 10000, which has no four-digit UTC form:
  // accepting it would write a text that no longer reads.
  if (seconds < kFirstSecond || seconds > kLastSecond) {
    error = "input is out of range";
    return std::nullopt;
  }
  return UtcInstant{seconds, static_cast<uint32_t>(nanos)};
}

}  // namespace fernwick::serde
