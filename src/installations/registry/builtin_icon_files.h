#pragma once

#include <span>
#include <string_view>

namespace fernwick::installations::registry {

/// One built-in installation icon as the program stores it: its file name and file bytes.
struct BuiltinIconFile {
  std::string_view name;
  std::span<const unsigned char> bytes;
};

/// The built-in icons, alphabetical by name. They are drawn while the launcher is built
/// (tools/draw_icons), so a first start only writes them.
std::span<const BuiltinIconFile> builtin_icon_files();

}  // namespace fernwick::installations::registry
