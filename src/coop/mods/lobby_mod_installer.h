#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "content/providers/modification_provider.h"
#include "coop/api/lobby_records.h"
#include "coop/state/coop_state.h"
#include "core/error.h"

namespace fernwick::coop::mods {

/// A target folder of the lobby's content could not be made: the whole preparation ends.
class LobbyModsError : public Error {
 public:
  using Error::Error;
};

/// What the installer uses to put one entry in place.
struct LobbyContentSources {
  /// The provider of a source ("modrinth", "curseforge"); none for any other text.
  std::function<const content::providers::ModificationProvider*(std::string_view source)> provider;
  /// Records where an installed file came from, so that it counts as shared content.
  std::function<void(const api::ModRef& entry, const std::filesystem::path& folder,
                     const content::providers::InstalledFile& installed)>
      record_origin;
};

/// The name of an entry as the user sees it: its name, else its file name, else its project.
std::string lobby_entry_label(const api::ModRef& entry);

/// The folder of an entry's kind inside the game directory (mods, resourcepacks, shaderpacks).
std::filesystem::path lobby_entry_folder(const std::filesystem::path& game_dir,
                                         const api::ModRef& entry);

/// Installs the missing entries into the game directory, at most `limit` (1 to 16) at once,
/// reporting `lobby:mods` progress, and answers the labels of the entries that failed (mods,
/// resource packs and shaders alike), in the order they ended. Throws LobbyModsError when a
/// target folder cannot be made.
boost::asio::awaitable<std::vector<std::string>> install_lobby_mods(
    const state::CoopState& coop, std::filesystem::path game_dir, std::vector<api::ModRef> missing,
    std::size_t limit, const LobbyContentSources& sources);

}  // namespace fernwick::coop::mods
