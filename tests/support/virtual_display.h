#pragma once

// A virtual X display with a window manager, for the tests of the native windows: Xvfb and
// openbox (scripts/deps.sh installs both), each test with a display of its own.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace fernwick::test {

/// Where a window is on the screen: its inner rectangle in root coordinates.
struct WindowRect {
  int x = 0, y = 0, width = 0, height = 0;
};

class VirtualDisplay {
 public:
  /// Starts Xvfb on a free display number with one screen of `width` × `height` and a window
  /// manager on it; fails the test when either does not come up.
  explicit VirtualDisplay(int width = 1920, int height = 1080);
  ~VirtualDisplay();
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  /// ":N", the value of DISPLAY.
  const std::string& name() const { return name_; }

  /// Writes a PNG picture of the whole screen as it is now.
  void screenshot(const std::filesystem::path& png) const;

  /// The colour (0xRRGGBB) of one pixel of the screen.
  unsigned pixel(int x, int y) const;

  /// How many different colours a grid of points over the screen shows: 1 for an empty screen,
  /// many for a painted page.
  std::size_t colours_on_screen() const;

  /// The same count over the points of `area` only: 1 for a bare stretch of a page, many where
  /// text is painted in it.
  std::size_t colours_in(const WindowRect& area) const;

  /// The rectangle of the shown window titled `title`, or nothing when none is shown.
  std::optional<WindowRect> window_rect(const std::string& title) const;

  /// Moves and resizes the window titled `title` as a user would, through the window manager.
  void move_resize(const std::string& title, const WindowRect& rect) const;

  /// Asks the window manager to close the window titled `title`, as its close button or
  /// Alt+F4 would (_NET_CLOSE_WINDOW).
  void close_window(const std::string& title) const;

 private:
  struct Processes;
  std::string name_;
  std::unique_ptr<Processes> processes_;
};

}  // namespace fernwick::test
