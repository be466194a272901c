/*
 * Installs mod loaders and OptiFine on top of a game version. Each install works out the loader's
 * version id before its inputs are moved away, because the shared failure path needs that id to
 * remove the version file and to log. Fabric and Quilt share one route through a profile, Forge
 * and NeoForge drive the same installer steps, and OptiFine runs as blocking work with fetchers
 * for its downloads. Steps run one after another and the first error ends the install.
 */
#include "game/loader_install/loader_install.h"

#include <system_error>
#include <utility>
#include <vector>

#include <boost/asio/this_coro.hpp>

#include "core/log.h"
#include "core/runtime.h"
#include "game/install/library_jobs.h"
#include "game/install/maven_coordinate.h"
#include "game/install/vanilla_install.h"
#include "game/loader_install/installer_java.h"
#include "game/loader_install/installer_steps.h"
#include "game/loader_install/optifine_fetch.h"
#include "game/loaders/installer_jar.h"
#include "game/loaders/library_download.h"
#include "game/loaders/loader_profile.h"
#include "game/loaders/maven_path.h"
#include "game/loaders/optifine_install.h"
#include "game/versions/version_file_reader.h"
#include "settings/endpoints.h"
#include "util/file/path_inside.h"

namespace fernwick::game::loader_install {
namespace {

namespace fs = std::filesystem;
using install::ClientDownloaderError;
using loaders::LoaderKind;
using Outcome = std::expected<void, ClientDownloaderError>;

// Quilt's library repository is fixed here, while its meta address comes from the settings like
// Fabric's.
constexpr std::string_view kQuiltMaven = "https://maven.quiltmc.org/repository/release";

spdlog::logger& logger() { return log::logger("game::downloader::modloader"); }

/// Removes the loader's version file after a failed install, so it never looks installed.
void forget_version(const fs::path& launch_dir, std::string_view id) {
  // An id that does not resolve to a place inside the versions folder yields nothing, and then
  // nothing is deleted.
  auto folder = util::file::path_inside(launch_dir / "versions", id);
  if (!folder) return;
  std::error_code ignored;
  // Only the JSON file goes; the folder and any other files in it stay. A failed removal is
  // ignored so that the install's own error is the one reported.
  fs::remove(*folder / (std::string(id) + ".json"), ignored);
}

// Used as the return value of a failing step: it cleans up, logs and hands the error back. The
// file is removed even if an earlier, successful install wrote it, so a failed reinstall leaves
// the version uninstalled.
Outcome failed_install(const fs::path& launch_dir, std::string_view id,
                       ClientDownloaderError error) {
  forget_version(launch_dir, id);
  logger().error("Installing {} failed: {}", id, error.what());
  return std::unexpected(std::move(error));
}

// Drops the value of a successful vanilla install and passes its error on unchanged, so no loader
// version file is touched here; that is left to the caller.
boost::asio::awaitable<Outcome> install_game_version(const std::string& game_version,
                                                     const fs::path& launch_dir,
                                                     net::download::SharedReporter reporter) {
  install::InstallOptions options;
  options.reporter = std::move(reporter);
  auto install = install::install_vanilla_version(game_version, launch_dir, std::move(options));
  auto installed = co_await std::move(install);
  if (!installed) co_return std::unexpected(installed.error());
  co_return Outcome{};
}

// The game version is installed before the loader's files. The reporter is copied for the first
// stage and moved into the second, which is its last use.
InstallResult install_profile(net::http::HttpClient client, loaders::ProfileInstallRequest request,
                              net::download::SharedReporter reporter) {
  const auto kind =
      request.loader == loaders::ProfileLoader::Fabric ? LoaderKind::Fabric : LoaderKind::Quilt;
  // Worked out now because the request is moved into the second stage, and both failure branches
  // need the id.
  const std::string id =
      loaders::loader_version_id(kind, request.game_version, request.loader_version);
  auto vanilla = install_game_version(request.game_version, request.game_dir, reporter);
  if (auto installed = co_await std::move(vanilla); !installed)
    co_return failed_install(request.game_dir, id, std::move(installed.error()));
  // Copied for the same reason: the request's own path is gone once the request has been moved.
  const fs::path launch_dir = request.game_dir;
  auto profile = loaders::install_profile_loader_files(std::move(client), std::move(request),
                                                       std::move(reporter));
  // This stage reports its failure as plain text, which is wrapped as an error of unknown kind.
  if (auto written = co_await std::move(profile); !written)
    co_return failed_install(launch_dir, id, ClientDownloaderError::unknown(written.error()));
  co_return Outcome{};
}

/// The runtime of the game version's own version file, java-runtime-gamma when it names none.
std::string game_runtime_component(const fs::path& launch_dir, const std::string& game_version) {
  // The game's version file has to be on disk for this to find its runtime. A file that cannot be
  // read, one without a Java version and one with an empty component name all lead to the same
  // default.
  auto manifest =
      versions::read_version_file_now(versions::version_file_path(launch_dir, game_version));
  if (manifest && manifest->java_version && !manifest->java_version->component.empty())
    return manifest->java_version->component;
  return std::string(kInstallerRuntime);
}

/// An InstallerArchive over a jar that may only come into being later.
loaders::InstallerArchive archive_at(fs::path jar) {
  // Both callbacks hold their own copy of the path and open the jar anew on each call. Nothing is
  // opened while the archive is being built, so the jar may be downloaded between this call and
  // the first read.
  return loaders::InstallerArchive{
      .read =
          [jar](std::string_view name) { return loaders::open_installer_archive(jar).read(name); },
      .extract =
          [jar](std::string_view name, const fs::path& target) {
            return loaders::open_installer_archive(jar).extract(name, target);
          }};
}

/// The libraries of a version file that are not on disk, from the game's library host.
std::vector<loaders::LibraryFile> missing_game_libraries(const fs::path& launch_dir,
                                                         std::string_view id) {
  std::vector<loaders::LibraryFile> missing;
  auto manifest = versions::read_version_file_now(versions::version_file_path(launch_dir, id));
  // Without a readable version file the list is empty, which the caller takes as nothing to
  // download.
  if (!manifest) return missing;
  for (const auto& library : manifest->libraries) {
    auto relative = loaders::artifact_relative_path(library.name);
    // A name that gives no repository path is passed over, as neither a file nor an address can be
    // made from it.
    if (!relative) continue;
    std::error_code error;
    // A check that fails with an error counts as not on disk, so the library is queued. For
    // example, net.minecraft:launchwrapper:1.12 is looked for as
    // net/minecraft/launchwrapper/1.12/launchwrapper-1.12.jar below libraries.
    if (fs::is_regular_file(launch_dir / "libraries" / *relative, error)) continue;
    // The same relative path serves twice, for the address on the host and for the target on disk,
    // so the two layouts stay alike.
    missing.push_back(
        {.url = install::join_repository_url(install::kLibrariesHost, relative->generic_string()),
         .relative_path = *relative});
  }
  return missing;
}

}  // namespace

// Leaves the order of the work to forge::install_forge, which is given the steps object to work
// with; this function supplies the settings and handles failure.
InstallResult install_forge(net::http::HttpClient client, std::string game_version,
                            std::string loader_version, fs::path launch_dir,
                            net::download::SharedReporter reporter) {
  // Both version strings are moved into the request further down, so the id has to be formed
  // first.
  const std::string id =
      loaders::loader_version_id(LoaderKind::Forge, game_version, loader_version);
  // The steps are handed over by reference and must live until the install has been awaited, which
  // this coroutine's frame ensures. Forge keeps the fixed installer runtime, unlike NeoForge
  // below.
  InstallerSteps steps({.kind = LoaderKind::Forge,
                        .maven_base = settings::forge_maven_base_url(),
                        .runtime_component = std::string(kInstallerRuntime),
                        .client = std::move(client)});
  forge::ForgeRequest request{.game_version = std::move(game_version),
                              .forge_version = std::move(loader_version),
                              .game_dir = launch_dir,
                              .reporter = std::move(reporter)};
  auto install = forge::install_forge(std::move(request), steps);
  if (auto installed = co_await std::move(install); !installed)
    co_return failed_install(launch_dir, id, std::move(installed.error()));
  co_return Outcome{};
}

// Calls the installer steps itself instead of going through forge::install_forge, which lets it
// choose the runtime between the vanilla install and the installer run.
InstallResult install_neoforge(net::http::HttpClient client, std::string game_version,
                               std::string loader_version, fs::path launch_dir,
                               net::download::SharedReporter reporter) {
  const std::string id =
      loaders::loader_version_id(LoaderKind::NeoForge, game_version, loader_version);
  // Checked before any download starts; the refusal still takes the common failure path, so it is
  // logged like the others.
  if (loader_version.empty())
    co_return failed_install(launch_dir, id,
                             ClientDownloaderError::unknown("NeoForge loader version is empty"));
  // The runtime given here is a starting value, replaced once the game version is installed.
  InstallerSteps steps({.kind = LoaderKind::NeoForge,
                        .maven_base = settings::neoforge_maven_base_url(),
                        .runtime_component = std::string(kInstallerRuntime),
                        .client = std::move(client)});
  const forge::ForgeRequest request{.game_version = std::move(game_version),
                                    .forge_version = std::move(loader_version),
                                    .game_dir = launch_dir,
                                    .reporter = std::move(reporter)};
  // One description serves both the download and the run, so the two steps agree on which
  // installer they deal with.
  const forge::ForgeWay way{.legacy = false, .old_format = false, .classifier = "universal"};
  // The installer is fetched first, so a loader version whose installer cannot be had fails before
  // the game itself is installed.
  auto fetch = steps.download_installer(request, way);
  if (auto got = co_await std::move(fetch); !got)
    co_return failed_install(launch_dir, id, std::move(got.error()));
  // Has to finish before the runtime is chosen, since that choice reads the game's version file.
  auto vanilla = steps.install_vanilla(request);
  if (auto installed = co_await std::move(vanilla); !installed)
    co_return failed_install(launch_dir, id, std::move(installed.error()));
  // The processors run on the Java the game version asks for.
  steps.use_runtime(game_runtime_component(launch_dir, request.game_version));
  auto run = steps.run_installer(request, way);
  if (auto ran = co_await std::move(run); !ran)
    co_return failed_install(launch_dir, id, std::move(ran.error()));
  co_return Outcome{};
}

InstallResult install_fabric(net::http::HttpClient client, std::string game_version,
                             std::string loader_version, fs::path launch_dir,
                             net::download::SharedReporter reporter) {
  // The launch folder can be moved here because install_profile takes it back out of the request
  // for its cleanup.
  loaders::ProfileInstallRequest request{.loader = loaders::ProfileLoader::Fabric,
                                         .meta_base = settings::fabric_meta_base_url(),
                                         .maven_base = settings::fabric_maven_base_url(),
                                         .mirror = &settings::mirror_fabric_quilt_url,
                                         .game_version = std::move(game_version),
                                         .loader_version = std::move(loader_version),
                                         .game_dir = std::move(launch_dir)};
  auto install = install_profile(std::move(client), std::move(request), std::move(reporter));
  co_return co_await std::move(install);
}

InstallResult install_quilt(net::http::HttpClient client, std::string game_version,
                            std::string loader_version, fs::path launch_dir,
                            net::download::SharedReporter reporter) {
  // Differs from the Fabric request in the loader and the two base addresses; the mirror function
  // is the same.
  loaders::ProfileInstallRequest request{.loader = loaders::ProfileLoader::Quilt,
                                         .meta_base = settings::quilt_meta_base_url(),
                                         .maven_base = std::string(kQuiltMaven),
                                         .mirror = &settings::mirror_fabric_quilt_url,
                                         .game_version = std::move(game_version),
                                         .loader_version = std::move(loader_version),
                                         .game_dir = std::move(launch_dir)};
  auto install = install_profile(std::move(client), std::move(request), std::move(reporter));
  co_return co_await std::move(install);
}

// The way splits on has_mod_loader. Without a mod loader OptiFine is a version of its own, with a
// version file to clean up after a failure and libraries to complete; with one, neither applies.
// The game version is taken from the choice and is not installed here.
InstallResult install_optifine(net::http::HttpClient client, versions::OptifineVersion choice,
                               bool has_mod_loader, fs::path launch_dir, fs::path game_dir,
                               net::download::SharedReporter reporter) {
  // The fetchers get this coroutine's executor because they are called from inside the blocking
  // work, where there is no coroutine to take one from.
  const auto executor = co_await boost::asio::this_coro::executor;
  const std::string game_version = choice.mcversion;
  const std::string id = loaders::optifine_version_id(game_version, choice);
  // Just a path at this point; the jar need not exist until the archive is first read.
  const fs::path jar = loaders::optifine_library_jar(launch_dir, choice);
  const loaders::OptifineInstallRequest request{.choice = choice,
                                                .with_mod_loader = has_mod_loader,
                                                .game_version = game_version,
                                                .game_dir = launch_dir,
                                                .mods_dir = game_dir / "mods"};
  // The client and the reporter are copied, as the library download at the end still needs both.
  OptifineSite site{.client = client,
                    .base = std::string(kOptifineSite),
                    .filename = choice.filename,
                    .reporter = reporter};
  auto fetchers = optifine_site_fetchers(std::move(site), executor);
  // The lambda borrows the request, the fetchers and the path, so the work must be awaited before
  // this coroutine returns.
  auto install = run_blocking("OptiFine install", [&request, &fetchers, &jar] {
    return loaders::install_optifine(request, fetchers, archive_at(jar));
  });
  auto installed = co_await std::move(install);
  if (!installed) {
    const ClientDownloaderError error = ClientDownloaderError::unknown(installed.error());
    // Beside a mod loader there is no version file under this id to take back, so the error is
    // returned without the cleanup.
    if (has_mod_loader) co_return std::unexpected(error);
    co_return failed_install(launch_dir, id, error);
  }
  if (has_mod_loader) co_return Outcome{};
  // The version file must have been written by now, as the list of libraries comes from it.
  auto missing = missing_game_libraries(launch_dir, id);
  if (missing.empty()) co_return Outcome{};
  auto download = loaders::download_library_files(std::move(client), launch_dir / "libraries",
                                                  std::move(missing), std::move(reporter));
  // The version file already exists here, so a failed download has to remove it; otherwise
  // OptiFine would look installed while libraries are missing.
  if (auto downloaded = co_await std::move(download); !downloaded)
    co_return failed_install(launch_dir, id, ClientDownloaderError::unknown(downloaded.error()));
  co_return Outcome{};
}

}  // namespace fernwick::game::loader_install
