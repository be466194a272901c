/*
 * Binds JSON keys to the members of the launcher-wide settings through compile-time tables;
 * nothing here runs by itself. CommonConfiguration is the root, and the records above it describe
 * the objects nested in it. A member without a row is neither read nor written. Key text and
 * member name are independent: renaming a member leaves the JSON as it was, while changing a
 * defaulted key makes values stored under the old one read as missing. A nested specialization
 * must be declared before the first use that would instantiate it, so keep the inner records above
 * the outer ones.
 */
#pragma once

// The JSON forms of the settings records: one declaration per record, read and written by the
// generic record codec. A missing key takes the member's default from the record's definition
// (the Java memory default included, computed for every record built); only the coordinates
// of WindowPosition and the two keys of Skin are required. Optional members read null as none.

#include <optional>
#include <string>
#include <tuple>

#include "settings/common_configuration.h"
#include "serde/enum.h"
#include "serde/record.h"
#include "serde/std_codecs.h"


namespace fernwick::serde {

// Keys are matched by name, so height standing before width has no meaning for a reader. The
// object {"width": 1280} gives width 1280, with height and refresh_rate at 0, which this type uses
// for "not given".
template <>
struct Record<settings::WindowSize> {
  using T = settings::WindowSize;
  static constexpr std::string_view name = "WindowSize";
  static constexpr auto fields = std::tuple{
      field("height", &T::height).defaulted(),
      field("width", &T::width).defaulted(),
      field("refresh_rate", &T::refresh_rate).defaulted(),
  };
};

// Each key falls back on its own: an object holding only java_path keeps that path and takes the
// defaults for xms, java_args and java_mode.
template <>
struct Record<settings::JavaSettings> {
  using T = settings::JavaSettings;
  static constexpr std::string_view name = "JavaSettings";
  static constexpr auto fields = std::tuple{
      field("xms", &T::xms).defaulted(),
      field("java_path", &T::java_path).defaulted(),
      field("java_args", &T::java_args).defaulted(),
      field("java_mode", &T::java_mode).defaulted(),
  };
};

// The window_size here belongs to the game's window and sits under window_settings.
// CommonConfiguration has a key of the same name at the top level, so the two differ only by their
// depth in the JSON.
template <>
struct Record<settings::WindowSettings> {
  using T = settings::WindowSettings;
  static constexpr std::string_view name = "WindowSettings";
  static constexpr auto fields = std::tuple{
      field("fullscreen", &T::fullscreen).defaulted(),
      field("window_size", &T::window_size).defaulted(),
      field("open_with_start", &T::open_with_start).defaulted(),
      field("close_with_exit", &T::close_with_exit).defaulted(),
      field("close_with_error", &T::close_with_error).defaulted(),
  };
};

// Holds the java_settings and window_settings objects next to plain options; leaving out either
// object gives that whole group its defaults. The table puts no condition on the paths:
// save_common_config passes this struct to configured_path_error and refuses the save if that
// returns a text.
template <>
struct Record<settings::MinecraftSettings> {
  using T = settings::MinecraftSettings;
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

// The texts are the stored form, so an enumerator can be renamed or reordered in C++ without
// touching saved settings, but changing a text breaks the match with files that hold it. A new
// channel needs its own variant here.
template <>
struct Enum<settings::UpdateChannel> {
  static constexpr auto variants = std::array{
      variant(settings::UpdateChannel::Stable, "stable"),
      variant(settings::UpdateChannel::Beta, "beta"),
  };
};

// The table states no rule between the fields, for instance that a port must go with an ip. That
// check comes later: save_common_config converts this struct with to_proxy_config and has
// validate_proxy_config judge it before any setting is changed.
template <>
struct Record<settings::ProxySettings> {
  using T = settings::ProxySettings;
  static constexpr std::string_view name = "ProxySettings";
  static constexpr auto fields = std::tuple{
      field("proxy_type", &T::proxy_type).defaulted(),
      field("ip", &T::ip).defaulted(),
      field("port", &T::port).defaulted(),
      field("login", &T::login).defaulted(),
      field("password", &T::password).defaulted(),
  };
};

template <>
struct Record<settings::NetworkSettings> {
  using T = settings::NetworkSettings;
  static constexpr std::string_view name = "NetworkSettings";
  // Every address has its own key and its own default, so one service can be pointed elsewhere
  // while the others stay as they are. The alias lets fernwick_base_url also be found under
  // identity_base_url; without it, settings holding only that key would fall back to the default
  // address.
  static constexpr auto fields = std::tuple{
      field("check_updates", &T::check_updates).defaulted(),
      field("update_channel", &T::update_channel).defaulted(),
      field("request_timeout", &T::request_timeout).defaulted(),
      field("pastebin_service", &T::pastebin_service).defaulted(),
      field("pastebin_api_url", &T::pastebin_api_url).defaulted(),
      field("modrinth_api_key", &T::modrinth_api_key).defaulted(),
      field("curseforge_api_key", &T::curseforge_api_key).defaulted(),
      field("modrinth_base_url", &T::modrinth_base_url).defaulted(),
      field("curseforge_base_url", &T::curseforge_base_url).defaulted(),
      field("modrinth_cdn_base_url", &T::modrinth_cdn_base_url).defaulted(),
      field("curseforge_cdn_base_url", &T::curseforge_cdn_base_url).defaulted(),
      field("forge_files_base_url", &T::forge_files_base_url).defaulted(),
      field("forge_maven_base_url", &T::forge_maven_base_url).defaulted(),
      field("neoforge_maven_base_url", &T::neoforge_maven_base_url).defaulted(),
      field("fabric_meta_base_url", &T::fabric_meta_base_url).defaulted(),
      field("fabric_maven_base_url", &T::fabric_maven_base_url).defaulted(),
      field("quilt_meta_base_url", &T::quilt_meta_base_url).defaulted(),
      field("quilt_maven_base_url", &T::quilt_maven_base_url).defaulted(),
      field("fernwick_base_url", &T::fernwick_base_url).alias("identity_base_url").defaulted(),
      field("mojang_api_base_url", &T::mojang_api_base_url).defaulted(),
      field("mojang_session_base_url", &T::mojang_session_base_url).defaulted(),
      field("mojang_textures_base_url", &T::mojang_textures_base_url).defaulted(),
      field("skins_api_base_url", &T::skins_api_base_url).defaulted(),
      field("social_base_url", &T::social_base_url).defaulted(),
      field("servers_base_url", &T::servers_base_url).defaulted(),
      field("authlib_injector_url", &T::authlib_injector_url).defaulted(),
      field("microsoft_client_id", &T::microsoft_client_id).defaulted(),
      field("proxy_settings", &T::proxy_settings).defaulted(),
  };
};

template <>
struct Record<settings::ConsoleSettings> {
  using T = settings::ConsoleSettings;
  static constexpr std::string_view name = "ConsoleSettings";
  static constexpr auto fields = std::tuple{
      field("show_console_after_game_launching", &T::show_console_after_game_launching).defaulted(),
      field("close_console_after_game_exiting", &T::close_console_after_game_exiting).defaulted(),
      field("show_console_after_game_crashing", &T::show_console_after_game_crashing).defaulted(),
      field("rows_limit", &T::rows_limit).defaulted(),
      field("font", &T::font).defaulted(),
      field("font_size", &T::font_size).defaulted(),
  };
};

// Neither coordinate is defaulted, because half a position has no sensible meaning. An object such
// as {"x": 10} is therefore refused for its missing y rather than placed at an assumed one.
template <>
struct Record<settings::WindowPosition> {
  using T = settings::WindowPosition;
  static constexpr std::string_view name = "WindowPosition";
  static constexpr auto fields = std::tuple{field("x", &T::x), field("y", &T::y)};
};

// The position may be left out as a whole, but once given it must be complete: {} is accepted,
// while {"position": {"x": 10}} fails on the missing y.
template <>
struct Record<settings::LauncherWindowSize> {
  using T = settings::LauncherWindowSize;
  static constexpr std::string_view name = "LauncherWindowSize";
  static constexpr auto fields = std::tuple{
      field("height", &T::height).defaulted(),
      field("width", &T::width).defaulted(),
      field("position", &T::position).defaulted(),
      field("is_maximized", &T::is_maximized).defaulted(),
  };
};

template <>
struct Record<settings::PlayButtonFilters> {
  using T = settings::PlayButtonFilters;
  static constexpr std::string_view name = "PlayButtonFilters";
  static constexpr auto fields = std::tuple{
      field("installation_allow", &T::installation_allow).defaulted(),
      field("release_allow", &T::release_allow).defaulted(),
      field("modification_allow", &T::modification_allow).defaulted(),
      field("snapshot_allow", &T::snapshot_allow).defaulted(),
      field("old_version_allow", &T::old_version_allow).defaulted(),
  };
};

// An entry without username or url is an error, not an empty skin. When the text is parsed through
// load_settings_file, that one error makes the whole file count as unreadable and the defaults are
// used for everything in it.
template <>
struct Record<settings::Skin> {
  using T = settings::Skin;
  static constexpr std::string_view name = "Skin";
  static constexpr auto fields = std::tuple{field("username", &T::username), field("url", &T::url)};
};

template <>
struct Record<settings::CommonConfiguration> {
  using T = settings::CommonConfiguration;
  static constexpr std::string_view name = "CommonConfiguration";
  // Every row is defaulted, so {} is a complete configuration and a file written before a key
  // existed still loads. Keep this for new rows: a required one would make such files fail to
  // parse. The same table decodes the config argument of save_common_config, so a key the caller
  // leaves out arrives there as its default, not as the value now in force. Callers should send
  // the full configuration.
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

}  // namespace fernwick::serde
