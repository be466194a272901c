#pragma once

namespace fernwick::shell::window {

/// The keys that take part in the shortcuts the window keeps from the page.
enum class ShortcutKey { kTab, kF5, kR, kPlus, kMinus, kZero, kOther };

/// Whether a key press is kept from the page: moving the focus backwards (Shift+Tab), reloading
/// (F5, Ctrl+F5, Shift+F5, Ctrl+R, Ctrl+Shift+R) and the zoom keys (Ctrl with +, - or 0).
bool blocks_shortcut(ShortcutKey key, bool control, bool shift);

}  // namespace fernwick::shell::window
