#include "game/loaders/installer_location.h"

#include <fmt/format.h>

#include "game/install/maven_coordinate.h"

namespace fernwick::game::loaders {

std::expected<InstallerLocation, std::string> installer_location(
    LoaderKind kind, std::string_view maven_base, std::string_view game_version,
    std::string_view loader_version, bool old_format, std::string_view classifier) {
  for (std::string_view part : {game_version, loader_version, classifier})
    if (part.empty() || part.find_first_of("/\\") != std::string_view::npos ||
        part.find("..") != std::string_view::npos)
      return std::unexpected(
          fmt::format("Invalid loader version {} for {}", loader_version, game_version));
  std::string group;
  std::string artifact;
  std::string version;
  if (kind == LoaderKind::NeoForge && game_version != "1.20.1") {
    group = "net/neoforged";
    artifact = "neoforge";
    version = loader_version;
  } else {
    group = kind == LoaderKind::NeoForge ? "net/neoforged" : "net/minecraftforge";
    artifact = "forge";
    version = loader_version.starts_with(fmt::format("{}-", game_version))
                  ? std::string(loader_version)
                  : fmt::format("{}-{}", game_version, loader_version);
  }
  const std::string file = old_format ? fmt::format("{}-{}-{}.zip", artifact, version, classifier)
                                      : fmt::format("{}-{}-installer.jar", artifact, version);
  const std::string relative = fmt::format("{}/{}/{}/{}", group, artifact, version, file);
  return InstallerLocation{.url = install::join_repository_url(maven_base, relative),
                           .relative_path = relative};
}

}  // namespace fernwick::game::loaders
