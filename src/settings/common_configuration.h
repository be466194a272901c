#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "settings/launcher_window.h"
#include "settings/minecraft_settings.h"
#include "settings/network_settings.h"
#include "settings/skin.h"

namespace fernwick::settings {

/// The launcher-wide settings record: the content of common.json and the object the page gets
/// and replaces whole. Field order is the JSON key order.
struct CommonConfiguration {
  std::string language = "ru-RU";
  /// Any text; the launch acts on exactly "hide" and "close".
  std::string after_launch_behavior = "keep_open";
  bool show_discord = true;
  bool enable_telemetry = true;
  bool system_decorations = true;
  bool add_servers = true;
  ConsoleSettings console_settings;
  LauncherWindowSize window_size;
  PlayButtonFilters play_button_filters;
  bool enable_beta_optifine = false;
  MinecraftSettings minecraft_settings;
  NetworkSettings network_settings;
  std::uint16_t parallel_downloads = 8;
  std::vector<Skin> skins;
  bool link_resources = false;
  bool create_snapshots = true;
  /// File name of the selected background media inside the media folder.
  std::optional<std::string> main_media;

  bool operator==(const CommonConfiguration&) const = default;
};

/// The record with every default; queries the machine's memory for the Java default.
inline CommonConfiguration default_common_config() { return CommonConfiguration{}; }

}  // namespace fernwick::settings
