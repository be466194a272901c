#include "game/loaders/loader_install.h"

#include <system_error>
#include <utility>
#include <vector>

#include <boost/asio/this_coro.hpp>

#include "core/log.h"
#include "core/runtime.h"
#include "game/install/library_jobs.h"
#include "game/install/maven_coordinate.h"
#include "game/install/vanilla_install.h"
#include "game/loaders/installer_jar.h"
#include "game/loaders/installer_java.h"
#include "game/loaders/installer_steps.h"
#include "game/loaders/library_download.h"
#include "game/loaders/loader_profile.h"
#include "game/loaders/maven_path.h"
#include "game/loaders/optifine_fetch.h"
#include "game/loaders/optifine_install.h"
#include "game/versions/version_file_reader.h"
#include "settings/endpoints.h"
#include "util/file/path_inside.h"

namespace fernwick::game::loaders {
namespace {

namespace fs = std::filesystem;
using install::ClientDownloaderError;
using Outcome = std::expected<void, ClientDownloaderError>;

constexpr std::string_view kQuiltMaven = "https://maven.quiltmc.org/repository/release";

spdlog::logger& logger() { return log::logger("game::downloader::modloader"); }

/// Removes the loader's version file after a failed install, so it never looks installed.
void forget_version(const fs::path& launch_dir, std::string_view id) {
  auto folder = util::file::path_inside(launch_dir / "versions", id);
  if (!folder) return;
  std::error_code ignored;
  fs::remove(*folder / (std::string(id) + ".json"), ignored);
}

Outcome failed_install(const fs::path& launch_dir, std::string_view id,
                       ClientDownloaderError error) {
  forget_version(launch_dir, id);
  logger().error("Installing {} failed: {}", id, error.what());
  return std::unexpected(std::move(error));
}

boost::asio::awaitable<Outcome> install_game_version(const LoaderInstallRequest& request) {
  install::InstallOptions options{.reporter = request.reporter, .cancel = request.cancel};
  auto install =
      install::install_vanilla_files(request.game_version, request.launch_dir, std::move(options));
  co_return co_await std::move(install);
}

InstallResult install_profile(LoaderInstallRequest loader, ProfileInstallRequest request) {
  const std::string id =
      loader_version_id(request.loader, request.game_version, request.loader_version);
  auto vanilla = install_game_version(loader);
  if (auto installed = co_await std::move(vanilla); !installed)
    co_return failed_install(loader.launch_dir, id, std::move(installed.error()));
  auto profile = install_profile_loader_files(std::move(loader.client), std::move(request),
                                              std::move(loader.reporter));
  if (auto written = co_await std::move(profile); !written)
    co_return failed_install(loader.launch_dir, id,
                             ClientDownloaderError::unknown(written.error()));
  co_return Outcome{};
}

/// What the Forge steps take of a loader install.
ForgeRequest forge_request(const LoaderInstallRequest& request) {
  return {.game_version = request.game_version,
          .forge_version = request.loader_version,
          .game_dir = request.launch_dir,
          .reporter = request.reporter,
          .cancel = request.cancel};
}

/// The runtime of the game version's own version file, java-runtime-gamma when it names none.
std::string game_runtime_component(const fs::path& launch_dir, const std::string& game_version) {
  auto manifest =
      versions::read_version_file_now(versions::version_file_path(launch_dir, game_version));
  if (manifest && manifest->java_version && !manifest->java_version->component.empty())
    return manifest->java_version->component;
  return std::string(kInstallerRuntime);
}

/// An InstallerArchive over a jar that may only come into being later.
InstallerArchive archive_at(fs::path jar) {
  return InstallerArchive{
      .read = [jar](std::string_view name) { return open_installer_archive(jar).read(name); },
      .extract =
          [jar](std::string_view name, const fs::path& target) {
            return open_installer_archive(jar).extract(name, target);
          }};
}

/// The libraries of a version file that are not on disk, from the game's library host.
std::vector<LibraryFile> missing_game_libraries(const fs::path& launch_dir, std::string_view id) {
  std::vector<LibraryFile> missing;
  auto manifest = versions::read_version_file_now(versions::version_file_path(launch_dir, id));
  if (!manifest) return missing;
  for (const auto& library : manifest->libraries) {
    auto relative = artifact_relative_path(library.name);
    if (!relative) continue;
    std::error_code error;
    if (fs::is_regular_file(launch_dir / "libraries" / *relative, error)) continue;
    missing.push_back(
        {.url = install::join_repository_url(install::kLibrariesHost, relative->generic_string()),
         .relative_path = *relative});
  }
  return missing;
}

}  // namespace

InstallResult install_forge(LoaderInstallRequest loader) {
  const std::string id =
      loader_version_id(ModloaderType::kForge, loader.game_version, loader.loader_version);
  InstallerSteps steps({.kind = ModloaderType::kForge,
                        .maven_base = settings::forge_maven_base_url(),
                        .runtime_component = std::string(kInstallerRuntime),
                        .client = loader.client});
  auto install = install_forge(forge_request(loader), steps);
  if (auto installed = co_await std::move(install); !installed)
    co_return failed_install(loader.launch_dir, id, std::move(installed.error()));
  co_return Outcome{};
}

InstallResult install_neoforge(LoaderInstallRequest loader) {
  const std::string id =
      loader_version_id(ModloaderType::kNeoForge, loader.game_version, loader.loader_version);
  if (loader.loader_version.empty())
    co_return failed_install(loader.launch_dir, id,
                             ClientDownloaderError::unknown("NeoForge loader version is empty"));
  InstallerSteps steps({.kind = ModloaderType::kNeoForge,
                        .maven_base = settings::neoforge_maven_base_url(),
                        .runtime_component = std::string(kInstallerRuntime),
                        .client = loader.client});
  const ForgeRequest request = forge_request(loader);
  const ForgeWay way{.legacy = false, .old_format = false, .classifier = "universal"};
  auto fetch = steps.download_installer(request, way);
  if (auto got = co_await std::move(fetch); !got)
    co_return failed_install(loader.launch_dir, id, std::move(got.error()));
  auto vanilla = steps.install_vanilla(request);
  if (auto installed = co_await std::move(vanilla); !installed)
    co_return failed_install(loader.launch_dir, id, std::move(installed.error()));
  // The processors run on the Java the game version asks for.
  steps.use_runtime(game_runtime_component(loader.launch_dir, request.game_version));
  auto run = steps.run_installer(request, way);
  if (auto ran = co_await std::move(run); !ran)
    co_return failed_install(loader.launch_dir, id, std::move(ran.error()));
  co_return Outcome{};
}

InstallResult install_fabric(LoaderInstallRequest loader) {
  ProfileInstallRequest request{.loader = ModloaderType::kFabric,
                                .meta_base = settings::fabric_meta_base_url(),
                                .maven_base = settings::fabric_maven_base_url(),
                                .mirror = &settings::mirror_fabric_quilt_url,
                                .game_version = loader.game_version,
                                .loader_version = loader.loader_version,
                                .game_dir = loader.launch_dir,
                                .cancel = loader.cancel};
  auto install = install_profile(std::move(loader), std::move(request));
  co_return co_await std::move(install);
}

InstallResult install_quilt(LoaderInstallRequest loader) {
  ProfileInstallRequest request{.loader = ModloaderType::kQuilt,
                                .meta_base = settings::quilt_meta_base_url(),
                                .maven_base = std::string(kQuiltMaven),
                                .mirror = &settings::mirror_fabric_quilt_url,
                                .game_version = loader.game_version,
                                .loader_version = loader.loader_version,
                                .game_dir = loader.launch_dir,
                                .cancel = loader.cancel};
  auto install = install_profile(std::move(loader), std::move(request));
  co_return co_await std::move(install);
}

InstallResult fetch_and_install_optifine(net::http::HttpClient client,
                                         versions::OptifineVersion choice, bool has_mod_loader,
                                         fs::path launch_dir, fs::path game_dir,
                                         net::download::SharedReporter reporter,
                                         std::optional<cancellation::CancelToken> cancel) {
  const auto executor = co_await boost::asio::this_coro::executor;
  const std::string game_version = choice.mcversion;
  const std::string id = optifine_version_id(game_version, choice);
  const fs::path jar = optifine_library_jar(launch_dir, choice);
  const OptifineInstallRequest request{.choice = choice,
                                       .with_mod_loader = has_mod_loader,
                                       .game_version = game_version,
                                       .game_dir = launch_dir,
                                       .mods_dir = game_dir / "mods"};
  OptifineSite site{.client = client,
                    .base = std::string(kOptifineSite),
                    .filename = choice.filename,
                    .reporter = reporter,
                    .cancel = cancel};
  auto fetchers = optifine_site_fetchers(std::move(site), executor);
  auto install = run_blocking("OptiFine install", [&request, &fetchers, &jar] {
    return install_optifine(request, fetchers, archive_at(jar));
  });
  auto installed = co_await std::move(install);
  if (!installed) {
    const ClientDownloaderError error = ClientDownloaderError::unknown(installed.error());
    if (has_mod_loader) co_return std::unexpected(error);
    co_return failed_install(launch_dir, id, error);
  }
  if (has_mod_loader) co_return Outcome{};
  auto missing = missing_game_libraries(launch_dir, id);
  if (missing.empty()) co_return Outcome{};
  auto download =
      download_library_files(std::move(client), launch_dir / "libraries", std::move(missing),
                             std::move(reporter), std::move(cancel));
  if (auto downloaded = co_await std::move(download); !downloaded)
    co_return failed_install(launch_dir, id, ClientDownloaderError::unknown(downloaded.error()));
  co_return Outcome{};
}

}  // namespace fernwick::game::loaders
