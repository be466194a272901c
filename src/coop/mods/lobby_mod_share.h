#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "coop/api/lobby_records.h"

namespace fernwick::coop::mods {

/// What an installation can share with a lobby: the enabled content with a known origin (mods,
/// then resource packs, then shader packs) and the names of the enabled mods without one.
struct LobbyModShare {
  std::vector<api::ModRef> mods;
  std::vector<std::string> local_only;
};

/// The share of the installation whose game directory this is; folders that are missing or
/// unreadable contribute nothing.
LobbyModShare build_lobby_mod_share(const std::filesystem::path& game_dir);

/// Copies of the lobby's entries that the local list lacks, in the lobby's order. An entry is
/// present when a local one has the same source (letter case ignored) and project id and the
/// same version id (surrounding blanks and ASCII letter case ignored); kind and names are not
/// compared.
std::vector<api::ModRef> missing_lobby_entries(const std::vector<api::ModRef>& lobby,
                                               const std::vector<api::ModRef>& local);

}  // namespace fernwick::coop::mods

template <>
struct fernwick::serde::Record<fernwick::coop::mods::LobbyModShare> {
  using T = fernwick::coop::mods::LobbyModShare;
  static constexpr std::string_view name = "LobbyModShare";
  static constexpr auto fields =
      std::tuple{field("mods", &T::mods), field("local_only", &T::local_only)};
};
