/*
 * Turns a loader kind and its versions into the address of one file in a Maven repository and the
 * matching path below the libraries folder. Both location functions first refuse version texts
 * that could lead out of that path, then build one relative path and use it twice: joined to the
 * repository's base as the URL, and unchanged as the local path. forge_maven_version() gives the
 * combined version, so folder and file name agree.
 */
#include "game/loaders/installer_location.h"

#include <fmt/format.h>

#include "game/install/maven_coordinate.h"

namespace fernwick::game::loaders {

namespace {

/// A game or loader version must be one plain name, since it becomes part of a path.
bool is_plain_version(std::string_view part) {
  // An empty part is refused on its own, as the searches would find nothing wrong in it. 1.20.1
  // passes, while a/b and 1..2 fail.
  return !part.empty() && part.find_first_of("/\\") == std::string_view::npos &&
         part.find("..") == std::string_view::npos;
}

}  // namespace

std::string forge_maven_version(std::string_view game_version, std::string_view forge_version) {
  // The dash belongs to the test: with game 1.20, the version 1.20.1-47.1.0 does not count as
  // prefixed. 1.12.2 and 14.23.5.2860 give 1.12.2-14.23.5.2860.
  return forge_version.starts_with(fmt::format("{}-", game_version))
             ? std::string(forge_version)
             : fmt::format("{}-{}", game_version, forge_version);
}

std::expected<InstallerLocation, std::string> universal_jar_location(
    std::string_view maven_base, std::string_view game_version, std::string_view forge_version) {
  if (!is_plain_version(game_version) || !is_plain_version(forge_version))
    return std::unexpected(
        fmt::format("Invalid loader version {} for {}", forge_version, game_version));
  const std::string version = forge_maven_version(game_version, forge_version);
  const std::string relative =
      fmt::format("net/minecraftforge/forge/{0}/forge-{0}-universal.jar", version);
  return InstallerLocation{.url = install::join_repository_url(maven_base, relative),
                           .relative_path = relative};
}

std::expected<InstallerLocation, std::string> installer_location(
    ModloaderType kind, std::string_view maven_base, std::string_view game_version,
    std::string_view loader_version, bool old_format, std::string_view classifier) {
  // The classifier is checked even when old_format is false and the file name leaves it out, so an
  // empty one fails either way.
  for (std::string_view part : {game_version, loader_version, classifier})
    if (!is_plain_version(part))
      return std::unexpected(
          fmt::format("Invalid loader version {} for {}", loader_version, game_version));
  std::string group;
  std::string artifact;
  std::string version;
  if (kind == ModloaderType::kNeoForge && game_version != "1.20.1") {
    group = "net/neoforged";
    artifact = "neoforge";
    version = loader_version;
  } else {
    group = kind == ModloaderType::kNeoForge ? "net/neoforged" : "net/minecraftforge";
    artifact = "forge";
    version = forge_maven_version(game_version, loader_version);
  }
  const std::string file = old_format ? fmt::format("{}-{}-{}.zip", artifact, version, classifier)
                                      : fmt::format("{}-{}-installer.jar", artifact, version);
  const std::string relative = fmt::format("{}/{}/{}/{}", group, artifact, version, file);
  return InstallerLocation{.url = install::join_repository_url(maven_base, relative),
                           .relative_path = relative};
}

}  // namespace fernwick::game::loaders
