#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "serde/record.h"
#include "serde/std_codecs.h"

namespace fernwick::settings {

/// When the game console window opens and closes, and how it looks.
struct ConsoleSettings {
  bool show_console_after_game_launching = false;
  bool close_console_after_game_exiting = false;
  bool show_console_after_game_crashing = false;
  std::int32_t rows_limit = 1000;
  std::optional<std::string> font;
  std::int32_t font_size = 14;

  bool operator==(const ConsoleSettings&) const = default;
};

}  // namespace fernwick::settings

template <>
struct fernwick::serde::Record<fernwick::settings::ConsoleSettings> {
  using T = fernwick::settings::ConsoleSettings;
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

namespace fernwick::settings {

/// Top-left corner of the main window in physical pixels; (0, 0) means "no saved position".
/// Both coordinates are required when read.
struct WindowPosition {
  std::int32_t x = 0;
  std::int32_t y = 0;

  bool operator==(const WindowPosition&) const = default;
};

}  // namespace fernwick::settings

template <>
struct fernwick::serde::Record<fernwick::settings::WindowPosition> {
  using T = fernwick::settings::WindowPosition;
  static constexpr std::string_view name = "WindowPosition";
  static constexpr auto fields = std::tuple{field("x", &T::x), field("y", &T::y)};
};

namespace fernwick::settings {

/// Saved geometry of the main window. Only the window-event handler changes it; a settings
/// save from the page keeps the value held in memory.
struct LauncherWindowSize {
  std::uint32_t height = 700;
  std::uint32_t width = 1100;
  WindowPosition position;
  bool is_maximized = false;

  bool operator==(const LauncherWindowSize&) const = default;
};

}  // namespace fernwick::settings

template <>
struct fernwick::serde::Record<fernwick::settings::LauncherWindowSize> {
  using T = fernwick::settings::LauncherWindowSize;
  static constexpr std::string_view name = "LauncherWindowSize";
  static constexpr auto fields = std::tuple{
      field("height", &T::height).defaulted(),
      field("width", &T::width).defaulted(),
      field("position", &T::position).defaulted(),
      field("is_maximized", &T::is_maximized).defaulted(),
  };
};

namespace fernwick::settings {

/// Switches of the play button's filter; kept and returned only.
struct PlayButtonFilters {
  bool installation_allow = true;
  bool release_allow = true;
  bool modification_allow = true;
  bool snapshot_allow = true;
  bool old_version_allow = true;

  bool operator==(const PlayButtonFilters&) const = default;
};

}  // namespace fernwick::settings

template <>
struct fernwick::serde::Record<fernwick::settings::PlayButtonFilters> {
  using T = fernwick::settings::PlayButtonFilters;
  static constexpr std::string_view name = "PlayButtonFilters";
  static constexpr auto fields = std::tuple{
      field("installation_allow", &T::installation_allow).defaulted(),
      field("release_allow", &T::release_allow).defaulted(),
      field("modification_allow", &T::modification_allow).defaulted(),
      field("snapshot_allow", &T::snapshot_allow).defaulted(),
      field("old_version_allow", &T::old_version_allow).defaulted(),
  };
};
