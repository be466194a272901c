#pragma once

// A virtual X display with a window manager, for the tests of the native windows: Xvfb and
// openbox (scripts/deps.sh installs both), each test with a display of its own.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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

  /// Makes the desktop one that draws window shadows: starts a compositing manager (xcompmgr)
  /// and waits until it holds the display's compositing selection, and adds the placing of
  /// windows by their frame extents (_GTK_FRAME_EXTENTS) to what the window manager announces,
  /// as the window managers of such desktops do.
  void start_compositor();

  /// The values of the 32-bit CARDINAL property `name` ("_NET_WM_ICON", "_GTK_FRAME_EXTENTS")
  /// of the shown window titled `title`; empty when the window or the property is not there.
  std::vector<unsigned long> cardinal_property(const std::string& title,
                                               const std::string& name) const;

  /// The text property `name` ("_NET_STARTUP_ID") of the shown window titled `title`; empty
  /// when the window or the property is not there.
  std::string text_property(const std::string& title, const std::string& name) const;

  /// How many windows that bypass the window manager (tooltips, menus) are shown now.
  std::size_t popups() const;

  /// The pointer moved onto a point of the screen and left resting there, as the user's (XTest).
  void hover(int x, int y) const;

  /// A click of the first mouse button at a point of the screen, as the user's (XTest).
  void click(int x, int y) const;

  /// The first mouse button pressed at `from`, held while the pointer goes to `to` in small
  /// steps, and released there, as the user drags (XTest).
  void drag(int from_x, int from_y, int to_x, int to_y) const;

 private:
  struct Processes;
  std::string name_;
  std::unique_ptr<Processes> processes_;
};

}  // namespace fernwick::test
