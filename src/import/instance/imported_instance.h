#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "serde/record.h"

namespace fernwick::import::instance {

/// A mod loader of another launcher's instance, or (among the extra components) a component:
/// `loader_type` is then the component's uid.
struct ImportedLoader {
  std::string loader_type;
  std::string version;

  bool operator==(const ImportedLoader&) const = default;
};

}  // namespace fernwick::import::instance

template <>
struct fernwick::serde::Record<fernwick::import::instance::ImportedLoader> {
  using T = fernwick::import::instance::ImportedLoader;
  static constexpr std::string_view name = "ImportedLoader";
  static constexpr auto fields =
      std::tuple{field("loader_type", &T::loader_type), field("version", &T::version)};
};

namespace fernwick::import::instance {

/// One instance as the page lists it before an import.
struct ImportableInstance {
  std::string id;  ///< the folder name, or the profile key of a profiles file
  std::string name;
  std::string minecraft_version;
  std::optional<ImportedLoader> modloader;
  std::optional<std::string> icon_path;  ///< the icon as a data URL, despite the key's name
  std::uint64_t total_played_time = 0;   ///< seconds
  std::uint64_t last_launch_time = 0;    ///< milliseconds since 1970
  std::optional<std::string> java_path;
  std::optional<std::string> java_args;
  std::optional<std::int32_t> max_memory;  ///< MiB
  std::optional<std::string> notes;
  std::uint32_t mod_count = 0;
  std::uint32_t resourcepack_count = 0;
  std::uint32_t shaderpack_count = 0;
  std::uint32_t world_count = 0;
  std::vector<ImportedLoader> extra_components;
  /// "shared_game_dir" or "unsupported_transformers": something the import will not carry over
  /// as the player may expect.
  std::optional<std::string> warning;

  bool operator==(const ImportableInstance&) const = default;
};

}  // namespace fernwick::import::instance

template <>
struct fernwick::serde::Record<fernwick::import::instance::ImportableInstance> {
  using T = fernwick::import::instance::ImportableInstance;
  static constexpr std::string_view name = "ImportableInstance";
  static constexpr auto fields = std::tuple{
      field("id", &T::id),
      field("name", &T::name),
      field("minecraft_version", &T::minecraft_version),
      field("modloader", &T::modloader),
      field("icon_path", &T::icon_path),
      field("total_played_time", &T::total_played_time),
      field("last_launch_time", &T::last_launch_time),
      field("java_path", &T::java_path),
      field("java_args", &T::java_args),
      field("max_memory", &T::max_memory),
      field("notes", &T::notes),
      field("mod_count", &T::mod_count),
      field("resourcepack_count", &T::resourcepack_count),
      field("shaderpack_count", &T::shaderpack_count),
      field("world_count", &T::world_count),
      field("extra_components", &T::extra_components),
      field("warning", &T::warning),
  };
};

namespace fernwick::import::instance {

/// What every reader makes of one instance: what the page sees, plus where its files are.
struct ImportedInstance {
  ImportableInstance listed;
  /// Mod files outside the game folder that the installation's mods folder is to receive.
  std::vector<std::filesystem::path> extra_mod_files;
  /// The folder holding mods, resource packs, shader packs, saves and settings; none when the
  /// instance has none.
  std::optional<std::filesystem::path> game_dir;
};

}  // namespace fernwick::import::instance
