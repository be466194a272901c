#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "serde/record.h"
#include "serde/std_codecs.h"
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

}  // namespace fernwick::settings

template <>
struct fernwick::serde::Record<fernwick::settings::JavaSettings> {
  using T = fernwick::settings::JavaSettings;
  static constexpr std::string_view name = "JavaSettings";
  static constexpr auto fields = std::tuple{
      field("xms", &T::xms).defaulted(),
      field("java_path", &T::java_path).defaulted(),
      field("java_args", &T::java_args).defaulted(),
      field("java_mode", &T::java_mode).defaulted(),
  };
};

namespace fernwick::settings {

/// Launcher-wide game-window defaults.
struct WindowSettings {
  bool fullscreen = false;
  std::optional<WindowSize> window_size;
  bool open_with_start = false;
  bool close_with_exit = false;
  bool close_with_error = false;

  bool operator==(const WindowSettings&) const = default;
};

}  // namespace fernwick::settings

template <>
struct fernwick::serde::Record<fernwick::settings::WindowSettings> {
  using T = fernwick::settings::WindowSettings;
  static constexpr std::string_view name = "WindowSettings";
  static constexpr auto fields = std::tuple{
      field("fullscreen", &T::fullscreen).defaulted(),
      field("window_size", &T::window_size).defaulted(),
      field("open_with_start", &T::open_with_start).defaulted(),
      field("close_with_exit", &T::close_with_exit).defaulted(),
      field("close_with_error", &T::close_with_error).defaulted(),
  };
};

namespace fernwick::settings {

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

}  // namespace fernwick::settings

template <>
struct fernwick::serde::Record<fernwick::settings::MinecraftSettings> {
  using T = fernwick::settings::MinecraftSettings;
  static constexpr std::string_view name = "MinecraftSettings";
  static constexpr auto fields = std::tuple{
      field("show_not_installed_versions", &T::show_not_installed_versions).defaulted(),
      field("show_snapshots", &T::show_snapshots).defaulted(),
      field("show_old_releases", &T::show_old_releases).defaulted(),
      field("show_alphas", &T::show_alphas).defaulted(),
      field("default_installations_path", &T::default_installations_path).defaulted(),
      field("default_game_path", &T::default_game_path).defaulted(),
      field("icons_path", &T::icons_path).defaulted(),
      field("java_settings", &T::java_settings).defaulted(),
      field("window_settings", &T::window_settings).defaulted(),
      field("connect_to_server", &T::connect_to_server).defaulted(),
      field("pre_launch_command", &T::pre_launch_command).defaulted(),
      field("wrapper_command", &T::wrapper_command).defaulted(),
      field("post_exit_command", &T::post_exit_command).defaulted(),
  };
};

namespace fernwick::settings {

/// `xms` = the memory default, the texts none.
inline JavaSettings default_java_settings() { return JavaSettings{}; }

/// The record with every default, Java settings from `default_java_settings`.
inline MinecraftSettings default_minecraft_settings() { return MinecraftSettings{}; }

}  // namespace fernwick::settings
