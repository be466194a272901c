#pragma once

#include <array>
#include <string_view>

#include "serde/enum.h"

namespace fernwick::import::sources {

/// The launchers the import knows, in the order detection lists them.
enum class LauncherKind {
  kPrism,
  kMultiMc,
  kPolyMc,
  kCurseForge,
  kModrinth,
  kMojang,
  kTLauncher,
  kLegacyLauncher,
  kAtLauncher,
  kGdLauncher,
};

}  // namespace fernwick::import::sources

template <>
struct fernwick::serde::Enum<fernwick::import::sources::LauncherKind> {
  using E = fernwick::import::sources::LauncherKind;
  static constexpr auto variants = std::array{
      variant(E::kPrism, "prism"),           variant(E::kMultiMc, "multimc"),
      variant(E::kPolyMc, "polymc"),         variant(E::kCurseForge, "curseforge"),
      variant(E::kModrinth, "modrinth"),     variant(E::kMojang, "mojang"),
      variant(E::kTLauncher, "tlauncher"),   variant(E::kLegacyLauncher, "legacylauncher"),
      variant(E::kAtLauncher, "atlauncher"), variant(E::kGdLauncher, "gdlauncher")};
};

namespace fernwick::import::sources {

/// Every kind in detection order.
inline constexpr std::array<LauncherKind, 10> kAllLauncherKinds = {
    LauncherKind::kPrism,      LauncherKind::kMultiMc,        LauncherKind::kPolyMc,
    LauncherKind::kCurseForge, LauncherKind::kModrinth,       LauncherKind::kMojang,
    LauncherKind::kTLauncher,  LauncherKind::kLegacyLauncher, LauncherKind::kAtLauncher,
    LauncherKind::kGdLauncher};

/// The kind of exactly this text (letter case counts); throws ImportError "Unknown launcher: {}".
LauncherKind parse_launcher_kind(std::string_view text);

/// "prism", "multimc", ...
std::string_view launcher_kind_name(LauncherKind kind);

}  // namespace fernwick::import::sources
