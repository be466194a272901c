/*
 * Turns a loader's published profile into an installed version file. install_profile_loader drives
 * the work: it builds the address, fetches the text, has read_loader_profile check it and list the
 * library files, downloads those and writes the version file last. Network access comes in through
 * the tools argument, and failures travel as error strings, each step ending the install at its
 * first error. refused_profile_request is a separate check that install_profile_loader does not
 * run itself, so a caller has to make it beforehand.
 */
#include "game/loaders/loader_profile.h"

#include <utility>

#include <fmt/format.h>

#include "core/log.h"
#include "game/install/maven_coordinate.h"
#include "game/loaders/loader_version_file.h"
#include "game/loaders/maven_path.h"
#include "game/versions/version_file.h"
#include "serde/error.h"
#include "util/file/path_inside.h"
#include "util/file/version_id.h"

namespace fernwick::game::loaders {
std::string loader_profile_url(settings::ModloaderType loader, std::string_view base,
                               std::string_view game_version, std::string_view loader_version) {
  // Any loader other than Fabric gets the v3 address.
  const std::string_view api = loader == settings::ModloaderType::kFabric ? "v2" : "v3";
  return install::join_repository_url(base, fmt::format("{}/versions/loader/{}/{}/profile/json",
                                                        api, game_version, loader_version));
}

std::expected<LoaderProfile, std::string> read_loader_profile(std::string_view text,
                                                              std::string_view game_version,
                                                              std::string_view default_maven,
                                                              const RepositoryMirror& mirror) {
  versions::MinecraftVersionManifest manifest;
  try {
    manifest = versions::deserialize_version_manifest(text);
  } catch (const serde::Error& error) {
    return std::unexpected(fmt::format("Loader profile is not a version file: {}", error.what()));
  }
  // Guards against an answer for another game version: a profile inheriting from 1.20 when 1.20.1
  // was asked for is refused before any library is listed.
  if (manifest.inherits_from != game_version)
    return std::unexpected(fmt::format("Loader profile {} inherits from \"{}\", not {}",
                                       manifest.id, manifest.inherits_from, game_version));
  LoaderProfile profile{.id = manifest.id, .libraries = {}};
  for (const auto& library : manifest.libraries) {
    // One path serves as both the address below the repository and the place on disk, so the two
    // cannot drift apart. A single bad name rejects the whole profile.
    auto path = artifact_relative_path(library.name);
    if (!path) return std::unexpected(path.error());
    std::string repository(library.url ? std::string_view(*library.url) : default_maven);
    // Runs after the default is filled in, so default_maven is mirrored too; an empty function
    // tests false and is skipped.
    if (mirror) repository = mirror(repository);
    profile.libraries.push_back(LibraryFile{
        .url = install::join_repository_url(repository, path->generic_string()),
        .relative_path = *path,
        .sha1 = library.sha1.value_or(""),
        .size = library.size.value_or(0),
    });
  }
  return profile;
}

std::optional<std::string> refused_profile_request(const ProfileInstallRequest& request) {
  // The game version is checked first, so when both are bad only that one is reported.
  for (const auto& [which, version] :
       {std::pair{"game", &request.game_version}, std::pair{"loader", &request.loader_version}}) {
    if (auto why = util::file::version_id_fault(*version))
      return fmt::format("Installing {} failed: the {} {}", settings::loader_name(request.loader),
                         which, *why);
  }
  return std::nullopt;
}

std::expected<std::filesystem::path, std::string> install_profile_loader(
    const ProfileInstallRequest& request, const ProfileInstallTools& tools) {
  const std::string id =
      loader_version_id(request.loader, request.game_version, request.loader_version);
  auto& logger = log::logger("game::downloader::modloader::profile_installer");
  auto fail = [&](std::string_view why) {
    logger.error("Installing {} failed: {}", id, why);
    return std::unexpected(fmt::format("Installing {} failed: {}", id, why));
  };
  // Removing the earlier version file before the fetch means a failure in any later step cannot
  // leave it behind. The error code overload keeps a failed removal from throwing.
  if (auto folder = util::file::path_inside(request.game_dir / "versions", id); folder) {
    std::error_code ignored;
    std::filesystem::remove(*folder / (id + ".json"), ignored);
  }
  auto text = tools.fetch_text(loader_profile_url(request.loader, request.meta_base,
                                                  request.game_version, request.loader_version));
  if (!text) return fail(text.error());
  auto profile =
      read_loader_profile(*text, request.game_version, request.maven_base, request.mirror);
  if (!profile) return fail(profile.error());
  if (auto downloaded = tools.download_libraries(profile->libraries); !downloaded)
    return fail(downloaded.error());
  // Takes the fetched text, not the parsed profile, so mirrored addresses affect the downloads
  // only.
  auto written = write_loader_version_file(request.game_dir, id, *text);
  if (!written) return fail(written.error());
  logger.info("Installed {}", id);
  return written;
}

}  // namespace fernwick::game::loaders
