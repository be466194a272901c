#pragma once

#include <array>
#include <string_view>

namespace fernwick::installations::content {

/// The constants of one kind of content folder.
struct ContentKind {
  std::string_view folder;        ///< below the game directory
  std::string_view suffix;        ///< an enabled content file ends with it
  std::string_view cache_file;    ///< the metadata cache inside the folder
  std::string_view count_key;     ///< the installation's count of this kind
  std::string_view change_event;  ///< emitted when the folder changes
  bool skips_optifine = false;    ///< mods: "optifine*" files are no content files
  bool reads_archives = true;     ///< shader packs are never opened

  /// Whether `name`, without its trailing ".disabled" suffixes, ends with the kind's suffix
  /// (case-sensitive).
  bool matches(std::string_view name) const;
};

inline constexpr std::string_view kDisabledSuffix = ".disabled";

inline constexpr ContentKind kMods{"mods", ".jar", ".mod_cache.json", "mods", "mods:changed",
                                   true,   true};
inline constexpr ContentKind kResourcePacks{
    "resourcepacks", ".zip", ".resourcepack_cache.json", "resource_packs", "resourcepacks:changed",
    false,           true};
inline constexpr ContentKind kShaderPacks{
    "shaderpacks", ".zip", ".shader_cache.json", "shader_packs", "shaders:changed", false, false};

/// The name without every trailing ".disabled", then without every trailing kind suffix:
/// a.jar.disabled gives a, b.jar.jar gives b.
std::string_view file_stem(std::string_view name, std::string_view suffix);

}  // namespace fernwick::installations::content
