#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace fernwick::game::install {

/// A release number such as 1.20.1 (patch 0 when the text has none).
struct ReleaseVersion {
  std::uint32_t major = 0;
  std::uint32_t minor = 0;
  std::uint32_t patch = 0;
  auto operator<=>(const ReleaseVersion&) const = default;
};

/// A weekly snapshot such as 23w45a.
struct SnapshotVersion {
  std::uint32_t year = 0;
  std::uint32_t week = 0;
  char letter = 0;
  bool operator==(const SnapshotVersion&) const = default;
};

/// A version text that is neither (never produced by parse_game_version).
struct OtherVersion {
  std::string text;
  bool operator==(const OtherVersion&) const = default;
};

using GameVersion = std::variant<ReleaseVersion, SnapshotVersion, OtherVersion>;

/// A parsed game version and the text after the recognised part.
struct ParsedGameVersion {
  GameVersion version;
  std::string_view rest;
};

/// Reads "1.20.1-pre1" as release 1.20.1 with the rest "-pre1", "1.20" as 1.20.0, "23w45ab" as a
/// snapshot with the letter a and the rest "b". Fails (nothing) for texts that begin otherwise,
/// a number alone, "1.20-pre1", numbers past 32 bits and the empty text.
std::optional<ParsedGameVersion> parse_game_version(std::string_view text);

/// Releases up to 1.5.2, whose mods (old Forge among them) were laid into the client jar itself,
/// and weekly snapshots. A text that does not read counts as newer.
bool is_old_or_snapshot(std::string_view text);

}  // namespace fernwick::game::install
