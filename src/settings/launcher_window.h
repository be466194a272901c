#pragma once

#include <cstdint>
#include <optional>
#include <string>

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

/// Top-left corner of the main window in physical pixels; (0, 0) means "no saved position".
/// Both coordinates are required when read.
struct WindowPosition {
  std::int32_t x = 0;
  std::int32_t y = 0;

  bool operator==(const WindowPosition&) const = default;
};

/// Saved geometry of the main window. Only the window-event handler changes it; a settings
/// save from the page keeps the value held in memory.
struct LauncherWindowSize {
  std::uint32_t height = 700;
  std::uint32_t width = 1100;
  WindowPosition position;
  bool is_maximized = false;

  bool operator==(const LauncherWindowSize&) const = default;
};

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
