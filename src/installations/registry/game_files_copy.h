#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>
#include <vector>

namespace fernwick::installations::registry {

/// How the game files of one game directory reach another.
struct GameFilesCopy {
  /// Whole folders and settings files may be renamed over instead of copied (the source is the
  /// launcher's own temporary copy); a rename that fails falls back to the copy.
  bool move_files = false;
  /// Leaves the worlds ("saves") out.
  bool skip_saves = false;
  /// Places one content file (`folder` is "mods", "resourcepacks" or "shaderpacks"), for example
  /// through the content store; throws on failure. Empty: a plain copy.
  std::function<void(const std::filesystem::path& source, const std::filesystem::path& destination,
                     std::string_view folder)>
      place_content;
  /// Told of each content folder that was moved whole into the destination.
  std::function<void(const std::filesystem::path& folder)> content_moved;
  /// Set: a symbolic link met anywhere in the copy (the folders and settings files themselves
  /// included) is followed only when it leads into one of these folders; any other link, or a
  /// broken one, is not followed and counts as not brought over, with a warning. Empty: links to
  /// folders are passed over and links to files followed.
  std::vector<std::filesystem::path> links_within;
};

/// Copies the game files of one game directory into another: the content folders mods,
/// resourcepacks and shaderpacks file by file (hidden files such as the content caches always as
/// plain copies; empty sub-folders are not reproduced), the folders saves (unless skipped) and
/// config (files already in the destination are kept), then servers.dat, options.txt,
/// optionsshaders.txt and optionsof.txt when present. Symbolic links are followed as
/// `links_within` says, a folder never twice, so a link loop copies nothing through it. A file or
/// folder that cannot be brought over is logged and counted (a whole saves or config folder
/// counts once), and the copy goes on; the answer is that count. Throws InstallationError
/// "Source and destination overlap: {} <-> {}" when one folder lies inside the other, before
/// anything is touched.
std::uint32_t copy_game_files(const std::filesystem::path& source,
                              const std::filesystem::path& target, const GameFilesCopy& how);

/// The copy of an installation: plain copies, worlds as `skip_saves` says.
std::uint32_t copy_game_files(const std::filesystem::path& source,
                              const std::filesystem::path& target, bool skip_saves);

}  // namespace fernwick::installations::registry
