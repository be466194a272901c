/*
 * Parses semantic versions and puts them in a total order. Parsing peels the text from the right,
 * build metadata first and then the pre-release, until three plain numbers must remain. Comparison
 * relies on what parsing has already refused, such as pre-release numbers with leading zeros, and
 * uses one list comparison for both pre-release and build identifiers.
 */
#include "telemetry/updater/semantic_version.h"

#include <algorithm>
#include <charconv>

namespace fernwick::telemetry::updater {
namespace {

// Keeps empty parts, so "1..2" gives "1", "" and "2", and an empty text gives one empty part. The
// callers' identifier and number checks then refuse them.
std::vector<std::string> split_dots(std::string_view text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = text.find('.', start);
    parts.emplace_back(text.substr(start, dot - start));
    if (dot == std::string_view::npos) return parts;
    start = dot + 1;
  }
}

bool is_number(std::string_view text) {
  return !text.empty() && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

bool valid_identifier(std::string_view text) {
  return !text.empty() && std::ranges::all_of(text, [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
  });
}

// Refuses leading zeros ("01") but takes "0" itself; a value too large for 64 bits gives none
// instead of wrapping.
std::optional<std::uint64_t> number(std::string_view text) {
  if (!is_number(text) || (text.size() > 1 && text[0] == '0')) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::strong_ordering compare_identifiers(const std::string& a, const std::string& b) {
  const bool a_number = is_number(a);
  const bool b_number = is_number(b);
  if (a_number && b_number) {
    // With no leading zeros the longer number is the larger one, so "9" ranks below "10" without
    // converting either; equal lengths compare digit by digit as text.
    if (a.size() != b.size()) return a.size() <=> b.size();
    return a.compare(b) <=> 0;
  }
  if (a_number != b_number)
    return a_number ? std::strong_ordering::less : std::strong_ordering::greater;
  return a.compare(b) <=> 0;
}

std::strong_ordering compare_lists(const std::vector<std::string>& a,
                                   const std::vector<std::string>& b) {
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
    if (auto order = compare_identifiers(a[i], b[i]); order != 0) return order;
  }
  return a.size() <=> b.size();
}

}  // namespace

std::optional<SemanticVersion> SemanticVersion::parse(std::string_view text) {
  if (text.starts_with('v')) text.remove_prefix(1);
  SemanticVersion version;
  // The build part has to come off first because it may contain hyphens: in "1.2.3+a-b" the hyphen
  // would otherwise be taken for the start of a pre-release.
  const std::size_t plus = text.find('+');
  if (plus != std::string_view::npos) {
    version.build = split_dots(text.substr(plus + 1));
    text = text.substr(0, plus);
    if (!std::ranges::all_of(version.build, valid_identifier)) return std::nullopt;
  }
  // Only the first hyphen separates; later ones belong to the identifiers, so "1.0.0-a-b" has the
  // single identifier "a-b".
  const std::size_t hyphen = text.find('-');
  if (hyphen != std::string_view::npos) {
    version.pre_release = split_dots(text.substr(hyphen + 1));
    text = text.substr(0, hyphen);
    for (const auto& part : version.pre_release) {
      if (!valid_identifier(part) || (is_number(part) && !number(part))) return std::nullopt;
    }
  }
  const auto core = split_dots(text);
  if (core.size() != 3) return std::nullopt;
  const auto major = number(core[0]);
  const auto minor = number(core[1]);
  const auto patch = number(core[2]);
  if (!major || !minor || !patch) return std::nullopt;
  version.major = *major;
  version.minor = *minor;
  version.patch = *patch;
  return version;
}

std::strong_ordering compare(const SemanticVersion& a, const SemanticVersion& b) {
  if (auto order = a.major <=> b.major; order != 0) return order;
  if (auto order = a.minor <=> b.minor; order != 0) return order;
  if (auto order = a.patch <=> b.patch; order != 0) return order;
  // An empty list would rank lowest in compare_lists, but a release must rank above its
  // pre-releases, so this case is settled before the lists are compared.
  if (a.pre_release.empty() != b.pre_release.empty()) {
    return a.pre_release.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  }
  if (auto order = compare_lists(a.pre_release, b.pre_release); order != 0) return order;
  // Build metadata counts here, so "1.0.0+2" is greater than "1.0.0+1", and versions that differ
  // only in it are not equal.
  return compare_lists(a.build, b.build);
}

}  // namespace fernwick::telemetry::updater
