/*
 * Splits the combined version ids of other launchers into game version, loader and OptiFine
 * version. parse_loader_from_version_id tries its rules in a fixed order and the first match
 * decides: the aliases, ids that begin with a loader, a name and game version parted by a space,
 * then markers inside the id. The helpers are stateless and return their parts by value, so a
 * result does not depend on the id's storage.
 */
#include "import/instance/loader_id.h"

#include <array>
#include <charconv>
#include <utility>

#include "util/text/utf8.h"

namespace fernwick::import::instance {
namespace {

bool starts_with_ci(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         util::text::equals_ascii_ci(text.substr(0, prefix.size()), prefix);
}

// The needle must be in lower case already. The offset is used on the original text, which relies
// on lower-casing keeping every byte in its place.
std::size_t find_ci(std::string_view text, std::string_view needle) {
  const std::string lower = util::text::ascii_lower(text);
  return lower.find(needle);
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// "+"? digits, no overflow.
std::optional<std::uint32_t> read_u32(std::string_view text) {
  // from_chars accepts no plus sign, so one is removed first; "++5" is still refused.
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Stopping before the end means other characters follow, so "4x" is refused instead of read as
  // 4.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// "fabric-loader-<loader>-<game>": the loader version ends at the first "-" that a digit follows
// (loader versions such as 0.17.1-beta.6 hold dashes, game versions such as 1.20.2-pre1 too);
// without such a dash, at the last one.
SpecificVersion fabric_like(LoaderKind kind, std::string_view rest) {
  std::size_t split = std::string_view::npos;
  for (std::size_t at = rest.find('-'); at != std::string_view::npos; at = rest.find('-', at + 1)) {
    // In "0.17.1-beta.6-1.20.2-pre1" the first dash precedes "b" and is passed over; the second
    // precedes "1", giving loader 0.17.1-beta.6 and game 1.20.2-pre1.
    if (at + 1 < rest.size() && is_digit(rest[at + 1])) {
      split = at;
      break;
    }
  }
  if (split == std::string_view::npos) split = rest.rfind('-');
  SpecificVersion parsed;
  if (split == std::string_view::npos) {
    parsed.loader = NamedLoader{kind, std::string(rest)};
  } else {
    parsed.loader = NamedLoader{kind, std::string(rest.substr(0, split))};
    parsed.game_version = std::string(rest.substr(split + 1));
  }
  return parsed;
}

// The first two numbers give the game version: "20.4.80-beta" means 1.20.4, and "21.0.5" means
// 1.21, as a zero minor is left out. With fewer than two dots, or parts that are not numbers, only
// the loader is set.
SpecificVersion neoforge(std::string_view rest) {
  SpecificVersion parsed;
  parsed.loader = NamedLoader{LoaderKind::kNeoForge, std::string(rest)};
  const auto first_dot = rest.find('.');
  if (first_dot == std::string_view::npos) return parsed;
  const auto second_dot = rest.find('.', first_dot + 1);
  if (second_dot == std::string_view::npos) return parsed;
  const auto major = read_u32(rest.substr(0, first_dot));
  const auto minor = read_u32(rest.substr(first_dot + 1, second_dot - first_dot - 1));
  if (!major || !minor) return parsed;
  parsed.game_version = *minor == 0 ? "1." + std::to_string(*major)
                                    : "1." + std::to_string(*major) + "." + std::to_string(*minor);
  return parsed;
}

// The leading digit keeps ordinary words from passing as versions; "1.20.1" and "23w13a" pass,
// while a space or an underscore fails.
bool qualifies_as_game_version(std::string_view text) {
  if (text.empty() || !is_digit(text.front())) return false;
  for (const char c : text) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!letter && !is_digit(c) && c != '.' && c != '-') return false;
  }
  return true;
}

std::optional<SpecificVersion> spaced(std::string_view id) {
  const auto space = id.find(' ');
  if (space == std::string_view::npos) return std::nullopt;
  const std::string_view head = id.substr(0, space);
  const std::string_view game = util::text::trim_unicode_whitespace(id.substr(space + 1));
  if (!qualifies_as_game_version(game)) return std::nullopt;
  SpecificVersion parsed;
  if (util::text::equals_ascii_ci(head, "optifine")) {
    parsed.game_version = std::string(game);
    // Empty but set: OptiFine is named, its version is not. "OptiFine 1.20.1" gives game 1.20.1
    // and an empty OptiFine version.
    parsed.optifine = std::string();
    return parsed;
  }
  if (const auto kind = loader_kind_from_name(head)) {
    parsed.game_version = std::string(game);
    parsed.loader = NamedLoader{*kind, std::nullopt};
    return parsed;
  }
  return std::nullopt;
}

struct Marker {
  std::string_view text;
  std::optional<LoaderKind> kind;  ///< none: OptiFine
};

// Texts are in lower case for find_ci. List order decides, not position in the id. "-forge" must
// follow "-forge-": tried earlier, it would read "1.20.1-forge-47.1.0" as version "-47.1.0". It
// serves ids such as "1.20.1-forge" and "1.20.1-forge47.1.0".
constexpr std::array<Marker, 7> kMarkers = {{
    {"-neoforge-", LoaderKind::kNeoForge},
    {"-forge-", LoaderKind::kForge},
    {"-fabric-", LoaderKind::kFabric},
    {"-quilt-", LoaderKind::kQuilt},
    {"-optifine-", std::nullopt},
    {"-optifine_", std::nullopt},
    {"-forge", LoaderKind::kForge},
}};

}  // namespace

std::string_view loader_kind_name(LoaderKind kind) {
  switch (kind) {
    case LoaderKind::kForge: return "forge";
    case LoaderKind::kNeoForge: return "neoforge";
    case LoaderKind::kFabric: return "fabric";
    case LoaderKind::kQuilt: return "quilt";
  }
  // Reached only by a value that none of the cases lists.
  return "forge";
}

std::optional<LoaderKind> loader_kind_from_name(std::string_view name) {
  const std::string lower = util::text::ascii_lower(name);
  if (lower == "forge") return LoaderKind::kForge;
  if (lower == "neoforge") return LoaderKind::kNeoForge;
  if (lower == "fabric" || lower == "fabric-loader") return LoaderKind::kFabric;
  if (lower == "quilt" || lower == "quilt-loader") return LoaderKind::kQuilt;
  return std::nullopt;
}

ParsedVersionId parse_loader_from_version_id(std::string_view id) {
  const std::string_view text = util::text::trim_unicode_whitespace(id);
  if (text == "latest-release") return LatestRelease{};
  if (text == "latest-snapshot") return LatestSnapshot{};
  // A blank id leaves all parts unset instead of giving an empty game version.
  if (text.empty()) return SpecificVersion{};
  if (starts_with_ci(text, "fabric-loader-"))
    return fabric_like(LoaderKind::kFabric, text.substr(14));
  if (starts_with_ci(text, "quilt-loader-"))
    return fabric_like(LoaderKind::kQuilt, text.substr(13));
  // A bare "neoforge-" has no version to read; it passes the later rules and ends as a plain game
  // version.
  if (starts_with_ci(text, "neoforge-") && text.size() > 9) return neoforge(text.substr(9));
  if (auto parsed = spaced(text)) return *parsed;
  for (const Marker& marker : kMarkers) {
    const std::size_t at = find_ci(text, marker.text);
    // A marker at the very start leaves no game version before it, so it does not count.
    if (at == std::string_view::npos || at == 0) continue;
    SpecificVersion parsed;
    parsed.game_version = std::string(text.substr(0, at));
    // In "1.20.1-forge-47.1.0" the marker stands at 6 and is 7 long, so the version starts at 13:
    // "47.1.0".
    const std::string_view after = text.substr(at + marker.text.size());
    if (!marker.kind) {
      parsed.optifine = std::string(after);
    } else {
      parsed.loader = NamedLoader{*marker.kind,
                                  after.empty() ? std::nullopt : std::optional(std::string(after))};
    }
    return parsed;
  }
  SpecificVersion plain;
  plain.game_version = std::string(text);
  return plain;
}

}  // namespace fernwick::import::instance
