/*
 * Pins down, as a table, which key combinations are kept from the page.
 */
#include "shell/window/key_filter.h"

#include <gtest/gtest.h>

namespace fernwick::shell::window {
namespace {

TEST(KeyFilter, KeepsBackwardFocusReloadAndZoomFromThePage) {
  using K = ShortcutKey;
  struct Case {
    K key;
    bool control, shift, blocked;
  };
  // Columns are key, control, shift, blocked. Shift matters for Tab, where only the backward move
  // is blocked; R, plus, minus and zero need control; F5 is blocked with or without a modifier.
  // Any key outside the named ones passes, even with both modifiers.
  const Case cases[] = {
      {K::kTab, false, true, true},    {K::kTab, false, false, false},
      {K::kTab, true, false, false},   {K::kF5, false, false, true},
      {K::kF5, true, false, true},     {K::kF5, false, true, true},
      {K::kR, true, false, true},      {K::kR, true, true, true},
      {K::kR, false, false, false},    {K::kPlus, true, false, true},
      {K::kMinus, true, false, true},  {K::kZero, true, false, true},
      {K::kZero, false, false, false}, {K::kOther, true, true, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(blocks_shortcut(c.key, c.control, c.shift), c.blocked)
        << static_cast<int>(c.key) << " " << c.control << c.shift;
  }
}

}  // namespace
}  // namespace fernwick::shell::window
