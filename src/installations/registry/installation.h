#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "installations/registry/installation_parts.h"
#include "serde/record.h"
#include "serde/std_codecs.h"
#include "store/linked_modpack.h"

namespace fernwick::installations::registry {

using store::LinkedModpack;

/// The launcher's record of one game installation, the same in installations.json, in command
/// answers and in command arguments. It is always written whole, absent values as null.
struct Installation {
  /// Names the installation's folder in the installations directory (when it has no
  /// `game_directory` of its own): one safe path component, unique in the list.
  std::string id;
  std::string name;
  std::string version;
  std::string version_type;
  std::optional<Image> banner;
  std::optional<Image> icon;
  std::optional<Modloader> modloader;
  std::optional<OptifineVersion> optifine;
  JavaSettings java_settings;
  WindowSettings window_settings;
  OtherSettings other_settings;
  std::optional<std::string> game_directory;
  std::optional<std::string> launch_directory;
  serde::uint128 played_time = 0;       ///< Milliseconds played in all.
  serde::uint128 create_time = 0;       ///< Milliseconds since 1970.
  serde::uint128 last_launch_time = 0;  ///< Start of the latest run; 0 before the first.
  std::uint64_t mods_count = 0;
  std::uint64_t resource_packs_count = 0;
  std::uint64_t shader_packs_count = 0;
  std::uint64_t worlds_count = 0;
  bool favourite = false;
  std::vector<Component> components;
  std::optional<LinkedModpack> linked_modpack;

  bool operator==(const Installation&) const = default;
};

}  // namespace fernwick::installations::registry

/// Required: the ten fields without a default. Optional fields among the first sixteen read a
/// missing key as none but must stand (may be null) in the array form; the last seven may be
/// left off everywhere.
template <>
struct fernwick::serde::Record<fernwick::installations::registry::Installation> {
  using T = fernwick::installations::registry::Installation;
  static constexpr std::string_view name = "Installation";
  static constexpr auto fields = std::tuple{
      field("id", &T::id),
      field("name", &T::name),
      field("version", &T::version),
      field("version_type", &T::version_type),
      field("banner", &T::banner),
      field("icon", &T::icon),
      field("modloader", &T::modloader),
      field("optifine", &T::optifine),
      field("java_settings", &T::java_settings),
      field("window_settings", &T::window_settings),
      field("other_settings", &T::other_settings),
      field("game_directory", &T::game_directory),
      field("launch_directory", &T::launch_directory),
      field("played_time", &T::played_time),
      field("create_time", &T::create_time),
      field("last_launch_time", &T::last_launch_time),
      field("mods_count", &T::mods_count).defaulted(),
      field("resource_packs_count", &T::resource_packs_count).defaulted(),
      field("shader_packs_count", &T::shader_packs_count).defaulted(),
      field("worlds_count", &T::worlds_count).defaulted(),
      field("favourite", &T::favourite).defaulted(),
      field("components", &T::components).defaulted(),
      field("linked_modpack", &T::linked_modpack).defaulted(),
  };
};
