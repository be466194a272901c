#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "settings/window_size.h"

namespace fernwick::settings {

/// The Java memory default for a machine with `total_bytes` of physical memory: half of it in
/// MiB, kept within 1024..4096. A failed query passes 0 and gets 1024.
std::int32_t java_memory_mib_for(std::uint64_t total_bytes);

/// The Java memory default of this machine; queried afresh on every call.
std::int32_t default_java_memory_mib();

/// Launcher-wide Java defaults; an installation that sets none of its own takes these.
struct JavaSettings {
  /// Heap size in MiB, used as both initial and maximum. A missing key reads as the memory
  /// default (computed afresh for every record built); an explicit null stays none.
  std::optional<std::int32_t> xms = default_java_memory_mib();
  std::optional<std::string> java_path;
  std::optional<std::string> java_args;
  std::optional<std::string> java_mode;

  bool operator==(const JavaSettings&) const = default;
};

/// Launcher-wide game-window defaults.
struct WindowSettings {
  bool fullscreen = false;
  std::optional<WindowSize> window_size;
  bool open_with_start = false;
  bool close_with_exit = false;
  bool close_with_error = false;

  bool operator==(const WindowSettings&) const = default;
};

/// The game part of the launcher settings: version-list switches, folders, Java and window
/// defaults and the custom commands around a game run. Paths hold the text they were given.
struct MinecraftSettings {
  bool show_not_installed_versions = true;
  bool show_snapshots = false;
  bool show_old_releases = true;
  bool show_alphas = false;
  std::optional<std::string> default_installations_path;
  std::optional<std::string> default_game_path;
  std::optional<std::string> icons_path;
  JavaSettings java_settings;
  WindowSettings window_settings;
  std::optional<std::string> connect_to_server;
  std::optional<std::string> pre_launch_command;
  std::optional<std::string> wrapper_command;
  std::optional<std::string> post_exit_command;

  bool operator==(const MinecraftSettings&) const = default;
};

/// `xms` = the memory default, the texts none.
inline JavaSettings default_java_settings() { return JavaSettings{}; }

/// The record with every default, Java settings from `default_java_settings`.
inline MinecraftSettings default_minecraft_settings() { return MinecraftSettings{}; }

}  // namespace fernwick::settings
