/*
 * Decides from the key and modifiers alone, keeping no state.
 */
#include "shell/window/key_filter.h"

namespace fernwick::shell::window {

bool blocks_shortcut(ShortcutKey key, bool control, bool shift) {
  switch (key) {
    case ShortcutKey::kTab: return shift && !control;
    // Only Ctrl+Shift+F5 gets through: plain F5 gives !(false && false), which is true.
    case ShortcutKey::kF5: return !(control && shift);
    case ShortcutKey::kR: return control;
    case ShortcutKey::kPlus:
    case ShortcutKey::kMinus:
    case ShortcutKey::kZero: return control;
    case ShortcutKey::kOther: return false;
  }
  return false;
}

}  // namespace fernwick::shell::window
