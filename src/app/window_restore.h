#pragma once

namespace fernwick::shell::windowing {
class WindowShell;
}

namespace fernwick::app {

/// Gives the main window, before it is first shown, the size and position saved at the last
/// orderly exit: each side at least 200 (the window's own minimum of 1100 × 700 still holds), the
/// position only when both saved coordinates are non-zero and the point lies on a monitor,
/// otherwise centred; a window that was maximised at exit opens maximised.
void restore_main_window(shell::windowing::WindowShell& windows);

}  // namespace fernwick::app
