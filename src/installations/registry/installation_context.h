#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace fernwick::installations::registry {

struct Installation;
struct InstallationConfiguration;

/// What the installations need of the rest of the launcher, filled in by the start-up wiring
/// (tests fill it with folders and recorders of their own). Every member may be left empty;
/// the comments say what an empty one stands for.
struct InstallationContext {
  /// The default installations folder, the default game folder and the icons folder of the
  /// current settings, read afresh on every call.
  std::function<std::filesystem::path()> installations_dir;
  std::function<std::filesystem::path()> default_game_dir;
  std::function<std::filesystem::path()> icons_dir;

  /// The id of the latest game release the published version list names; none while no list
  /// is published (also when empty).
  std::function<std::optional<std::string>()> latest_release;
  /// The type name of a game version ("Release", "Snapshot", ...), or "unknown" for an id the
  /// list does not hold; "unknown" for every id when empty.
  std::function<std::string(std::string_view version)> version_type;

  /// Sends an event to the page; dropped silently while no window is there (also when empty).
  std::function<void(std::string_view event, const std::string& payload_json)> emit;
  /// Saves installations.json, reporting its own failure; nothing is saved when empty.
  std::function<void(const InstallationConfiguration&)> save;

  /// Whether the game of an installation is being prepared or runs; never busy when empty.
  std::function<bool(std::string_view id)> is_busy;
  /// Called after an installation was removed, with its game directory: the content stores
  /// forget its folders, its snapshots and their pins go. Nothing happens when empty.
  std::function<void(const Installation&, const std::filesystem::path&)> forget_removed;
};

}  // namespace fernwick::installations::registry
