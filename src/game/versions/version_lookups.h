#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/versions/versions_repository.h"
#include "serde/record.h"

// Answers drawn from one repository snapshot, and the ordering of loader version texts.

namespace fernwick::game::versions {

/// For each mod loader, the game versions it has builds for.
struct ModloaderSupport {
  std::vector<std::string> forge;
  std::vector<std::string> fabric;
  std::vector<std::string> optifine;
  std::vector<std::string> optifine_forge;
  std::vector<std::string> neoforge;
  bool operator==(const ModloaderSupport&) const = default;
};

}  // namespace fernwick::game::versions

template <>
struct fernwick::serde::Record<fernwick::game::versions::ModloaderSupport> {
  using T = fernwick::game::versions::ModloaderSupport;
  static constexpr std::string_view name = "ModloaderSupport";
  static constexpr auto fields = std::tuple{
      field("forge", &T::forge),       field("fabric", &T::fabric),
      field("optifine", &T::optifine), field("optifine_forge", &T::optifine_forge),
      field("neoforge", &T::neoforge),
  };
};

namespace fernwick::game::versions {

/// Orders loader versions: the numbers before the first "-", then release above pre-release,
/// then the last number of the suffix (0.26.4 > 0.26.4-beta.5 > 0.26.4-rc.1 > 0.26.3).
struct VersionSortKey {
  std::vector<std::uint32_t> numbers;
  bool release = true;
  std::uint32_t suffix_number = 0;
  auto operator<=>(const VersionSortKey&) const = default;
};

VersionSortKey version_sort_key(std::string_view version);

/// The prefix every NeoForge version of a game version begins with: 1.21.1 gives "21.1.",
/// 1.21 gives "21.0.", 26.1 gives "26.1."; snapshots and odd ids give none.
std::optional<std::string> neoforge_version_prefix(std::string_view game_version);

/// The NeoForge versions of a game version, newest first.
std::vector<std::string> neoforge_versions_for(const std::vector<std::string>& neoforge_list,
                                               std::string_view game_version);

/// The first Forge entry of the game version, or an empty entry naming it.
ForgeVersion forge_versions_for(const VersionsRepository& repository,
                                std::string_view game_version);

/// The OptiFine builds of the game version, in list order.
std::vector<OptifineVersion> optifine_versions_for(const VersionsRepository& repository,
                                                   std::string_view game_version);

ModloaderSupport modloader_support(const VersionsRepository& repository);

/// Sorts loader entries newest first by the sort key of `version_of(item)`, keeping the order of
/// equal keys.
template <class T, class F>
void sort_newest_first(std::vector<T>& items, F version_of);

}  // namespace fernwick::game::versions

#include <algorithm>

template <class T, class F>
void fernwick::game::versions::sort_newest_first(std::vector<T>& items, F version_of) {
  std::vector<std::pair<VersionSortKey, T>> keyed;
  keyed.reserve(items.size());
  for (T& item : items) keyed.emplace_back(version_sort_key(version_of(item)), std::move(item));
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  items.clear();
  for (auto& [key, item] : keyed) items.push_back(std::move(item));
}
