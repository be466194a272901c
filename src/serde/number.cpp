#include "serde/number.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace fernwick::serde {
namespace {

// Lays out the shortest round-trip digits the way the writer's double format does: plain
// positional notation while the decimal point stays within 16 digits of the first digit (and
// no more than 5 zeros after the point), exponent notation beyond.
void layout_digits(std::string& out, std::string_view digits, int exponent) {
  const int length = static_cast<int>(digits.size());
  const int point = length + exponent;  // position of the decimal point after the first digit
  if (exponent >= 0 && point <= 16) {
    out.append(digits);
    out.append(static_cast<size_t>(exponent), '0');
    out.append(".0");
  } else if (point > 0 && point <= 16) {
    out.append(digits.substr(0, static_cast<size_t>(point)));
    out.push_back('.');
    out.append(digits.substr(static_cast<size_t>(point)));
  } else if (point > -5 && point <= 0) {
    out.append("0.");
    out.append(static_cast<size_t>(-point), '0');
    out.append(digits);
  } else {
    out.push_back(digits[0]);
    if (length > 1) {
      out.push_back('.');
      out.append(digits.substr(1));
    }
    out.push_back('e');
    out.append(std::to_string(point - 1));
  }
}

// Whether a decimal that a double cannot hold is too large rather than too small: the place of
// its first significant digit relative to the point ("12" 2, "0.5" 0, "0.05" -1), moved by the
// exponent, lies before the point.
bool overflows(std::string_view text) {
  const size_t e_pos = text.find_first_of("eE");
  long long exponent = 0;
  if (e_pos != std::string_view::npos) {
    std::string_view e = text.substr(e_pos + 1);
    const bool negative = !e.empty() && e[0] == '-';
    if (!e.empty() && (e[0] == '-' || e[0] == '+')) e.remove_prefix(1);
    while (!e.empty() && e[0] == '0') e.remove_prefix(1);
    exponent = e.size() > 12 ? 1000000000000LL : (e.empty() ? 0 : std::stoll(std::string(e)));
    if (negative) exponent = -exponent;
  }
  const std::string_view mantissa = text.substr(0, e_pos);
  const size_t point = std::min(mantissa.find('.'), mantissa.size());
  const size_t first = mantissa.find_first_of("123456789");
  if (first == std::string_view::npos) return false;
  const auto place = first < point ? static_cast<long long>(point - first)
                                   : -static_cast<long long>(first - point - 1);
  return place + exponent > 0;
}

}  // namespace

void append_double(std::string& out, double value) {
  if (std::signbit(value)) {
    out.push_back('-');
    value = -value;
  }
  if (value == 0) {
    out.append("0.0");
    return;
  }
  char buffer[64];
  auto [end, ec] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  (void)ec;
  // buffer holds d[.ddd]e±XX
  std::string_view text(buffer, static_cast<size_t>(end - buffer));
  const size_t e_pos = text.find('e');
  std::string digits;
  digits.push_back(text[0]);
  if (e_pos > 1) digits.append(text.substr(2, e_pos - 2));
  int exp10 = 0;
  std::from_chars(text.data() + e_pos + 1 + (text[e_pos + 1] == '+' ? 1 : 0),
                  text.data() + text.size(), exp10);
  // digits d0.d1d2... × 10^exp10 == digits × 10^(exp10 - (len - 1))
  layout_digits(out, digits, exp10 - static_cast<int>(digits.size() - 1));
}

void append_uint128(std::string& out, uint128 value) {
  char buffer[40];
  char* p = buffer + sizeof buffer;
  do {
    *--p = static_cast<char>('0' + static_cast<int>(value % 10));
    value /= 10;
  } while (value != 0);
  out.append(p, static_cast<size_t>(buffer + sizeof buffer - p));
}

void append_int128(std::string& out, int128 value) {
  if (value < 0) {
    out.push_back('-');
    append_uint128(out, static_cast<uint128>(0) - static_cast<uint128>(value));
  } else {
    append_uint128(out, static_cast<uint128>(value));
  }
}

std::optional<uint128> parse_uint128_digits(std::string_view digits) {
  constexpr uint128 kMax = ~static_cast<uint128>(0);
  uint128 value = 0;
  for (char c : digits) {
    const auto digit = static_cast<unsigned>(c - '0');
    if (value > (kMax - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

std::optional<Number> classify_number(std::string_view text) {
  const bool negative = !text.empty() && text[0] == '-';
  if (text.find_first_of(".eE") == std::string_view::npos) {
    const std::string_view digits = text.substr(negative ? 1 : 0);
    uint64_t magnitude = 0;
    auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
    (void)ptr;
    if (ec == std::errc() && !negative) return Number{Number::Kind::Unsigned, magnitude, 0, 0};
    if (ec == std::errc() && magnitude <= (uint64_t{1} << 63)) {
      return Number{Number::Kind::Signed, 0, static_cast<int64_t>(0 - magnitude), 0};
    }
  }
  Number n;
  n.kind = Number::Kind::Float;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), n.f);
  (void)ptr;
  if (ec == std::errc::result_out_of_range) {
    // from_chars reports both overflow and underflow this way; only overflow is an error,
    // a value too small for a double reads as zero.
    if (overflows(text)) return std::nullopt;
    n.f = negative ? -0.0 : 0.0;
  } else if (ec != std::errc()) {
    return std::nullopt;
  }
  return n;
}

}  // namespace fernwick::serde
