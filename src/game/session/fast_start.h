#pragma once

#include <expected>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "game/launch/steps/launch_context.h"
#include "game/versions/loader_version_lists.h"
#include "settings/loader_type.h"

namespace fernwick::game::session {

/// What the fast start asks of the version lists; the wiring answers from the real lists, with
/// nothing overridden every list is empty.
class FastStartLists {
 public:
  virtual ~FastStartLists() = default;
  /// The version the loader type's list names for the game version (none when the list has
  /// none), or the list's error text.
  virtual boost::asio::awaitable<std::expected<std::optional<std::string>, std::string>>
  loader_version(settings::ModloaderType type, std::string game_version);
  /// The newest loader version of the type already installed in the default game directory.
  virtual std::optional<std::string> installed_loader_version(settings::ModloaderType /*type*/,
                                                              std::string /*game_version*/) {
    return std::nullopt;
  }
  /// The OptiFine builds of the game version, or the list's error text.
  virtual std::expected<std::vector<versions::OptifineVersion>, std::string> optifine_versions(
      std::string /*game_version*/) {
    return {};
  }
};

/// The lists of a launcher that reads none.
FastStartLists& no_fast_start_lists();

/// Why a fast start ends before its run: the log record and, for most, the page's text.
struct FastStartRefusal {
  std::string log_text;
  std::optional<std::string> page_text;
};

/// The OptiFine build a fast start uses: with Forge only builds that name a Forge version
/// (not "N/A"); of those the last one that is not a preview, else the last one.
std::optional<versions::OptifineVersion> pick_optifine_version(
    const std::vector<versions::OptifineVersion>& builds, bool forge);

/// Fills in the run record of a fast start: the loader version from its list (an installed one
/// when the list cannot be read) and, when asked, an OptiFine build. A Forge list without a
/// build for the game version counts as a list that has nothing to offer: the start is refused
/// with the list's text rather than run with an empty Forge version.
boost::asio::awaitable<std::expected<void, FastStartRefusal>> resolve_fast_start(
    launch::steps::LaunchInstallation& installation, bool with_optifine, FastStartLists& lists);

}  // namespace fernwick::game::session
