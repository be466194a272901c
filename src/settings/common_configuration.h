#pragma once

// The settings records with their JSON forms, each declared right after its struct. A missing
// key takes the member's default from the record's definition (the Java memory default
// included, computed for every record built); only the coordinates of WindowPosition and the
// two keys of Skin are required. Optional members read null as none.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "serde/record.h"
#include "serde/std_codecs.h"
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

}  // namespace fernwick::settings

template <>
struct fernwick::serde::Record<fernwick::settings::CommonConfiguration> {
  using T = fernwick::settings::CommonConfiguration;
  static constexpr std::string_view name = "CommonConfiguration";
  static constexpr auto fields = std::tuple{
      field("language", &T::language).defaulted(),
      field("after_launch_behavior", &T::after_launch_behavior).defaulted(),
      field("show_discord", &T::show_discord).defaulted(),
      field("enable_telemetry", &T::enable_telemetry).defaulted(),
      field("system_decorations", &T::system_decorations).defaulted(),
      field("add_servers", &T::add_servers).defaulted(),
      field("console_settings", &T::console_settings).defaulted(),
      field("window_size", &T::window_size).defaulted(),
      field("play_button_filters", &T::play_button_filters).defaulted(),
      field("enable_beta_optifine", &T::enable_beta_optifine).defaulted(),
      field("minecraft_settings", &T::minecraft_settings).defaulted(),
      field("network_settings", &T::network_settings).defaulted(),
      field("parallel_downloads", &T::parallel_downloads).defaulted(),
      field("skins", &T::skins).defaulted(),
      field("link_resources", &T::link_resources).defaulted(),
      field("create_snapshots", &T::create_snapshots).defaulted(),
      field("main_media", &T::main_media).defaulted(),
  };
};

namespace fernwick::settings {

/// The record with every default; queries the machine's memory for the Java default.
inline CommonConfiguration default_common_config() { return CommonConfiguration{}; }

}  // namespace fernwick::settings
