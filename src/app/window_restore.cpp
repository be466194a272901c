/*
 * Applies the saved geometry to the main window in a fixed order: size, then position, then the
 * maximised state. The choices come from the placement functions; this code gathers their input
 * and carries out the answer on the shell.
 */
#include "app/window_restore.h"

#include <vector>

#include "app/window_events.h"
#include "app/window_placement.h"
#include "core/log.h"
#include "settings/common_config.h"
#include "shell/windowing/window_shell.h"

namespace fernwick::app {

void restore_main_window(shell::windowing::WindowShell& windows) {
  // Returns a copy, so the settings are not held during the shell calls below.
  const auto saved = settings::COMMON_CONFIG->with(
      [](const settings::CommonConfiguration& config) { return config.window_size; });
  const WindowSize size = restored_size({saved.width, saved.height});
  windows.set_inner_size(kMainWindowLabel, size.width, size.height);

  const auto areas = windows.monitors();
  std::vector<Monitor> monitors;
  if (areas) {
    for (const auto& area : *areas) monitors.push_back({area.x, area.y, area.width, area.height});
  } else {
    log::logger("").warn("Failed to enumerate monitors: no display");
  }
  const auto [x, y] = saved.position;
  switch (restored_placement(x, y,
                             areas ? std::optional<std::span<const Monitor>>(monitors)
                                   : std::nullopt)) {
    case Placement::kKeep: break;
    case Placement::kMoveTo: windows.move_to(kMainWindowLabel, x, y); break;
    case Placement::kCenter:
      log::logger("").warn("Saved window position ({}, {}) is off every monitor; centering instead",
                           x, y);
      windows.center(kMainWindowLabel);
      break;
  }
  if (saved.is_maximized) {
    log::logger("").debug("Maximized");
    windows.maximize(kMainWindowLabel);
  }
}

}  // namespace fernwick::app
