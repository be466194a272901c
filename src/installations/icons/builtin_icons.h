#pragma once

#include <span>
#include <string>
#include <string_view>

namespace fernwick::installations::icons {

/// One picture the launcher ships for installations to choose from.
struct BuiltinIcon {
  std::string_view name;  ///< File name; ".png" still pictures, ".gif" animations.
  unsigned width = 0;
  unsigned height = 0;
};

/// The built-in icons, alphabetical by name.
std::span<const BuiltinIcon> builtin_icons();

/// The file bytes of `icon`: a pixel-art tile of its own colour, drawn here (a PNG of 8-bit
/// RGBA, or a looping GIF89a), the same bytes on every call.
std::string draw_builtin_icon(const BuiltinIcon& icon);

}  // namespace fernwick::installations::icons
