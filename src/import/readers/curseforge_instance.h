/*
 * Holds the parts of minecraftinstance.json that the CurseForge reader works from, with Record
 * specializations that map the JSON keys onto them.
 */
#pragma once

#include <optional>
#include <string>
#include <tuple>

#include "serde/record.h"

namespace fernwick::import::readers {

/// `baseModLoader` of minecraftinstance.json.
struct CfInstanceModLoader {
  std::string name;  ///< "forge-47.2.0", "neoforge-1.20.1-47.1.96", ...
  // Stands in for the game version when the top-level gameVersion is empty.
  std::string minecraft_version;
  std::string forge_version;  ///< read (a text when present) but not used
};

}  // namespace fernwick::import::readers

template <>
struct fernwick::serde::Record<fernwick::import::readers::CfInstanceModLoader> {
  using T = fernwick::import::readers::CfInstanceModLoader;
  static constexpr std::string_view name = "CfInstanceModLoader";
  // All three are plain strings, so a missing key and an empty text look alike to the reader.
  static constexpr auto fields =
      std::tuple{field("name", &T::name).defaulted(),
                 field("minecraftVersion", &T::minecraft_version).defaulted(),
                 field("forgeVersion", &T::forge_version).defaulted()};
};

namespace fernwick::import::readers {

/// minecraftinstance.json of the CurseForge app, as far as the import reads it.
struct CfInstance {
  std::string name;
  std::string game_version;
  // Optional as a whole: without it the instance is listed with no mod loader and has no second
  // source for the game version.
  std::optional<CfInstanceModLoader> base_mod_loader;
  // When absent, the reader looks for an image in the instance folder instead.
  std::optional<std::string> profile_image_path;
};

}  // namespace fernwick::import::readers

template <>
struct fernwick::serde::Record<fernwick::import::readers::CfInstance> {
  using T = fernwick::import::readers::CfInstance;
  static constexpr std::string_view name = "CfInstance";
  static constexpr auto fields = std::tuple{field("name", &T::name).defaulted(),
                                            field("gameVersion", &T::game_version).defaulted(),
                                            field("baseModLoader", &T::base_mod_loader),
                                            field("profileImagePath", &T::profile_image_path)};
};
