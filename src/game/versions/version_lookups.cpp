/*
 * Works out which loader builds belong to a game version by scanning a repository passed in by the
 * caller, and turns version texts into sortable keys. Forge, Fabric and OptiFine entries name
 * their game version, so they are compared or copied directly. NeoForge entries are bare version
 * texts, so they are matched by a prefix derived from the game version. No state is kept between
 * calls.
 */
#include "game/versions/version_lookups.h"

#include <algorithm>
#include <charconv>
#include <unordered_set>

namespace fernwick::game::versions {

namespace {

// Keeps empty parts: "1..2" gives "1", "" and "2", and an empty text gives one empty part. The
// result therefore has at least one element, which callers rely on for `back()` and `parts[0]`.
// The parts are views into `text` and must not outlive it.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    const size_t at = text.find(separator);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

/// An unsigned 32-bit decimal number (a leading "+" accepted), 0 when the part is not one.
std::uint32_t number_or_zero(std::string_view part) {
  if (part.starts_with('+')) part.remove_prefix(1);
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
  // The number must fill the whole part: "12a" gives 0, and so does 4294967296, which overflows 32
  // bits.
  if (part.empty() || error != std::errc() || end != part.data() + part.size()) return 0;
  return value;
}

bool all_digits(std::string_view part) {
  return !part.empty() &&
         std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

// "0.26.4-beta.5" gives numbers {0, 26, 4}, `release` false and suffix number 5. The words of the
// suffix carry no weight, so beta.5 ranks above rc.1. A suffix whose last part is not a number, as
// in "20.2.3-beta", counts as 0.
VersionSortKey version_sort_key(std::string_view version) {
  VersionSortKey key;
  const size_t dash = version.find('-');
  for (std::string_view part : split(version.substr(0, dash), '.')) {
    key.numbers.push_back(number_or_zero(part));
  }
  if (dash != std::string_view::npos) {
    key.release = false;
    key.suffix_number = number_or_zero(split(version.substr(dash + 1), '.').back());
  }
  return key;
}

std::optional<std::string> neoforge_version_prefix(std::string_view game_version) {
  const std::vector<std::string_view> parts = split(game_version, '.');
  // Rejects snapshot ids such as "24w14a", and an empty id too, whose single empty part is not all
  // digits.
  if (!std::all_of(parts.begin(), parts.end(), all_digits)) return std::nullopt;
  // The closing dot keeps neighbours apart: "21.1." matches "21.1.80" but not "21.10.5". An id
  // that does not start with 1 is used whole, so "26.1.2" gives "26.1.2.".
  if (parts[0] != "1") return std::string(game_version) + ".";
  if (parts.size() == 2) return std::string(parts[1]) + ".0.";
  if (parts.size() == 3) return std::string(parts[1]) + "." + std::string(parts[2]) + ".";
  // Reached by a lone "1" and by ids of four or more parts.
  return std::nullopt;
}

std::vector<std::string> neoforge_versions_for(const std::vector<std::string>& neoforge_list,
                                               std::string_view game_version) {
  std::vector<std::string> matching;
  const std::optional<std::string> prefix = neoforge_version_prefix(game_version);
  if (!prefix) return matching;
  for (const std::string& version : neoforge_list) {
    if (version.starts_with(*prefix)) matching.push_back(version);
  }
  // List order is not relied on; equal keys keep their relative order.
  sort_newest_first(matching, [](const std::string& v) { return std::string_view(v); });
  return matching;
}

ForgeVersion forge_versions_for(const VersionsRepository& repository,
                                std::string_view game_version) {
  for (const ForgeVersion& entry : repository.forge_versions) {
    if (entry.minecraft_version == game_version) return entry;
  }
  ForgeVersion none;
  none.minecraft_version = game_version;
  return none;
}

std::vector<OptifineVersion> optifine_versions_for(const VersionsRepository& repository,
                                                   std::string_view game_version) {
  std::vector<OptifineVersion> builds;
  for (const OptifineVersion& build : repository.optifine_versions) {
    if (build.mcversion == game_version) builds.push_back(build);
  }
  return builds;
}

namespace {

// Rejects a missing text, one with "N/A" anywhere in it, and one that is empty or all whitespace.
bool names_usable_forge(const std::optional<std::string>& forge) {
  if (!forge || forge->find("N/A") != std::string::npos) return false;
  return forge->find_first_not_of(" \t\r\n\f\v") != std::string::npos;
}

// Uses the same prefix rule as `neoforge_versions_for` but stops at the first match and sorts
// nothing, as it runs once for each game version in the list.
bool has_neoforge_build(const std::vector<std::string>& neoforge_list,
                        std::string_view game_version) {
  const std::optional<std::string> prefix = neoforge_version_prefix(game_version);
  if (!prefix) return false;
  return std::any_of(neoforge_list.begin(), neoforge_list.end(),
                     [&](const std::string& v) { return v.starts_with(*prefix); });
}

}  // namespace

ModloaderSupport modloader_support(const VersionsRepository& repository) {
  ModloaderSupport support;
  for (const ForgeVersion& entry : repository.forge_versions) {
    // A Forge entry may exist without builds; such a game version is not reported as supported.
    if (!entry.all_versions.empty()) support.forge.push_back(entry.minecraft_version);
  }
  for (const FabricVersion& entry : repository.fabric_versions)
    support.fabric.push_back(entry.version);
  // Several OptiFine builds can share a game version, so sets remove the duplicates. Their
  // iteration order is unspecified, so neither OptiFine list comes out in a meaningful order.
  std::unordered_set<std::string> optifine;
  std::unordered_set<std::string> optifine_forge;
  for (const OptifineVersion& build : repository.optifine_versions) {
    optifine.insert(build.mcversion);
    if (names_usable_forge(build.forge)) optifine_forge.insert(build.mcversion);
  }
  support.optifine.assign(optifine.begin(), optifine.end());
  support.optifine_forge.assign(optifine_forge.begin(), optifine_forge.end());
  // Walks the game versions rather than the builds, so the result follows the order of the game
  // list and leaves out builds for game versions not in it.
  for (const Version& version : repository.minecraft_versions.versions) {
    if (has_neoforge_build(repository.neoforge_versions, version.id)) {
      support.neoforge.push_back(version.id);
    }
  }
  return support;
}

}  // namespace fernwick::game::versions
