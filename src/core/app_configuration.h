#pragma once

#include <string_view>

namespace fernwick {

/// Who the application is.
struct IdentitySettings {
  std::string_view product_name;  ///< also the bare log target and the log file's stem
  std::string_view main_binary_name;
  std::string_view version;
  std::string_view identifier;  ///< the folders of the page's file scope are named after it
};

/// What the shell reports as the application's package besides its name and version.
struct PackageSettings {
  std::string_view authors;
  std::string_view description;
};

/// The one window the shell creates at start.
struct MainWindowSettings {
  std::string_view label;
  std::string_view title;
  std::string_view page;  ///< the page file it opens, relative to the page's root
  double width, height;
  double min_width, min_height;
  bool decorations;  ///< the system's frame and title bar
  bool shadow;       ///< asked for first; the user's `system_decorations` has the last word
  bool resizable;
  bool zoom_hotkeys_enabled;
};

/// The settings each plugin reads when it starts.
struct PluginSettings {
  std::string_view deep_link_scheme;
  /// The shell's own update check; the launcher's update commands put the channel before the
  /// placeholders.
  std::string_view updater_endpoint;
  std::string_view updater_install_mode;
};

/// The application's configuration, fixed when the program is built: the one record every
/// module reads its identity, main window and plugin settings from.
struct AppConfiguration {
  IdentitySettings identity;
  PackageSettings package;
  MainWindowSettings main_window;
  PluginSettings plugins;
};

inline constexpr AppConfiguration kAppConfiguration{
    .identity = {.product_name = "Fernwick",
                 .main_binary_name = "Fernwick",
                 .version = "2.0.7",
                 .identifier = "com.marrowby.fernwick"},
    .package = {.authors = "you", .description = "Fernwick"},
    .main_window = {.label = "Fernwick",
                    .title = "Fernwick",
                    .page = "index.html",
                    .width = 1100.0,
                    .height = 700.0,
                    .min_width = 1100.0,
                    .min_height = 700.0,
                    // The page draws its own title bar.
                    .decorations = false,
                    .shadow = true,
                    .resizable = true,
                    .zoom_hotkeys_enabled = false},
    .plugins = {.deep_link_scheme = "fernwick",
                .updater_endpoint = "https://api.fernwick.app/api/v1/updater/public/new-updater/"
                                    "check/{{target}}/{{arch}}/{{current_version}}",
                .updater_install_mode = "passive"},
};

/// The update check's address without its placeholders: the channel, target, architecture and
/// version follow it.
inline constexpr std::string_view kUpdateCheckBase =
    kAppConfiguration.plugins.updater_endpoint.substr(
        0, kAppConfiguration.plugins.updater_endpoint.find("/{{target}}"));

}  // namespace fernwick
