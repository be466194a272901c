/*
 * Maps a launcher's profiles file onto a map of plain structs through serde records.
 * ProfilesFileSource reads it for both listing and import, and decides there which values are
 * usable.
 */
#pragma once

#include <map>
#include <optional>
#include <string>
#include <tuple>

#include "serde/record.h"

namespace fernwick::import::sources {

/// One profile of launcher_profiles.json (TlauncherProfiles.json).
struct LauncherProfile {
  std::string name;
  // Empty when the key is missing. It is the text from which the game version, the loader and
  // OptiFine are parsed.
  std::string last_version_id;
  std::optional<std::string> game_dir;
  std::optional<std::string> java_args;
  std::optional<std::string> java_dir;
  // Taken over by the import only when it starts with "data:"; other values are ignored.
  std::optional<std::string> icon;
  std::optional<std::string> type;
};

}  // namespace fernwick::import::sources

template <>
struct fernwick::serde::Record<fernwick::import::sources::LauncherProfile> {
  using T = fernwick::import::sources::LauncherProfile;
  static constexpr std::string_view name = "LauncherProfile";
  static constexpr auto fields = std::tuple{
      field("name", &T::name).defaulted(),
      field("lastVersionId", &T::last_version_id).defaulted(),
      field("gameDir", &T::game_dir),
      field("javaArgs", &T::java_args),
      field("javaDir", &T::java_dir),
      field("icon", &T::icon),
      field("type", &T::type),
  };
};

namespace fernwick::import::sources {

/// The profiles file, its profiles by id.
struct LauncherProfiles {
  // The map is ordered by id, so profiles of equal name come out in id order after the stable sort
  // by name.
  std::map<std::string, LauncherProfile> profiles;
};

}  // namespace fernwick::import::sources

template <>
struct fernwick::serde::Record<fernwick::import::sources::LauncherProfiles> {
  using T = fernwick::import::sources::LauncherProfiles;
  static constexpr std::string_view name = "LauncherProfiles";
  static constexpr auto fields = std::tuple{field("profiles", &T::profiles).defaulted()};
};
