/*
 * Reads a version text from the front: each number taken shortens a string_view, and what is left
 * at the end is handed back as the rest. The character after the first number picks the form, 'w'
 * for a weekly snapshot and '.' for a release. The check for old versions builds on that parse.
 */
#include "game/install/game_version.h"

#include <charconv>

namespace fernwick::game::install {

namespace {

// Reads one or more decimal digits at the front of `text` into a 32-bit number.
std::optional<std::uint32_t> take_number(std::string_view& text) {
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end == text.data()) return std::nullopt;
  text.remove_prefix(static_cast<std::size_t>(end - text.data()));
  return value;
}

}  // namespace

// The returned rest is a view into the caller's characters, so it must not be used after the text
// passed in is gone.
std::optional<ParsedGameVersion> parse_game_version(std::string_view text) {
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  const auto major = take_number(text);
  if (!major || text.empty()) return std::nullopt;
  const char separator = text.front();
  text.remove_prefix(1);
  if (separator == 'w') {
    const auto week = take_number(text);
    if (!week || text.empty()) return std::nullopt;
    const char letter = text.front();
    text.remove_prefix(1);
    return ParsedGameVersion{SnapshotVersion{*major, *week, letter}, text};
  }
  if (separator != '.') return std::nullopt;
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  const auto minor = take_number(text);
  if (!minor) return std::nullopt;
  if (text.empty()) return ParsedGameVersion{ReleaseVersion{*major, *minor, 0}, text};
  if (text.front() != '.') return std::nullopt;
  text.remove_prefix(1);
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  const auto patch = take_number(text);
  if (!patch) return std::nullopt;
  return ParsedGameVersion{ReleaseVersion{*major, *minor, *patch}, text};
}

bool is_old_or_snapshot(std::string_view text) {
  const auto parsed = parse_game_version(text);
  if (!parsed) return false;
  // The defaulted comparison goes major, minor, patch, so 1.5.2 still counts as old while 1.6,
  // read as 1.6.0, does not. The rest is ignored: "1.5.2-pre1" is old too.
  if (const auto* release = std::get_if<ReleaseVersion>(&parsed->version))
    return *release <= ReleaseVersion{1, 5, 2};
  return std::holds_alternative<SnapshotVersion>(parsed->version);
}

}  // namespace fernwick::game::install
