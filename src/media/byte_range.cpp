/*
 * Turns the text of a Range header and a resource length into a ByteRange. parse_byte_range strips
 * the unit, cuts off further list items and splits at the first dash; from_suffix then handles
 * "-N", and from_start handles "N-" and "N-M". Text that cannot be read ends as Ignored, while
 * readable numbers that select nothing end as Unsatisfiable.
 */
#include "media/byte_range.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace fernwick::media {
namespace {

std::optional<std::uint64_t> parse_u64(std::string_view text) {
  if (text.empty()) return std::nullopt;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // A number above the 64-bit range, such as 18446744073709551616, fails here, so its range is
  // ignored rather than clamped.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

constexpr ByteRange kIgnored{ByteRange::Kind::Ignored};
constexpr ByteRange kUnsatisfiable{ByteRange::Kind::Unsatisfiable};

ByteRange from_start(std::uint64_t start, std::string_view end_text, std::uint64_t total,
                     std::uint64_t last_index) {
  std::uint64_t last = last_index;
  if (!end_text.empty()) {
    const auto end = parse_u64(end_text);
    if (!end) return kIgnored;
    last = std::min(*end, last_index);
  }
  // With a total of 1000, "900-5000" gives 900 to 999, while "5-2" and "1000-" are unsatisfiable.
  if (start < total && last >= start) return {ByteRange::Kind::Satisfiable, start, last};
  return kUnsatisfiable;
}

ByteRange from_suffix(std::string_view length_text, std::uint64_t total, std::uint64_t last_index) {
  if (length_text.empty()) return kIgnored;
  const auto length = parse_u64(length_text);
  if (!length) return kIgnored;
  if (*length == 0) return kUnsatisfiable;
  // With a total of 1000, "-200" starts at 800 and "-5000" at 0; testing the length first keeps
  // the subtraction from wrapping.
  const std::uint64_t first = *length >= total ? 0 : total - *length;
  // Fails only for an empty resource, since the length is at least 1 here.
  if (first < total) return {ByteRange::Kind::Satisfiable, first, last_index};
  return kUnsatisfiable;
}

}  // namespace

ByteRange parse_byte_range(std::string_view value, std::uint64_t total) {
  constexpr std::string_view kUnit = "bytes=";
  if (!value.starts_with(kUnit)) return kIgnored;
  std::string_view range_text = value.substr(kUnit.size());
  range_text = range_text.substr(0, range_text.find(','));
  const std::size_t dash = range_text.find('-');
  if (dash == std::string_view::npos) return kIgnored;
  const std::string_view start_text = range_text.substr(0, dash);
  const std::string_view end_text = range_text.substr(dash + 1);
  // Guards an empty resource, where total - 1 would wrap to the largest 64-bit value.
  const std::uint64_t last_index = total == 0 ? 0 : total - 1;
  if (start_text.empty()) return from_suffix(end_text, total, last_index);
  const auto start = parse_u64(start_text);
  if (!start) return kIgnored;
  return from_start(*start, end_text, total, last_index);
}

}  // namespace fernwick::media
