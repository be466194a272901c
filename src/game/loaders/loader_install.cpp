#include "game/loaders/loader_install.h"

#include <system_error>
#include <utility>
#include <vector>

#include <boost/asio/this_coro.hpp>

#include "archive/probe_archive.h"
#include "core/log.h"
#include "core/runtime.h"
#include "game/install/library_jobs.h"
#include "game/install/maven_coordinate.h"
#include "game/install/vanilla_install.h"
#include "game/loaders/forge_install.h"
#include "game/loaders/installed_loader.h"
#include "game/loaders/installer_jar.h"
#include "game/loaders/installer_java.h"
#include "game/loaders/installer_location.h"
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

/// A failed attempt over a finished install removes nothing: the version file stays as it was
/// (written back if the attempt changed it). When files the loader needs are missing, the text
/// names them and says that the network is needed for them.
boost::asio::awaitable<Outcome> failed_over_installed(const fs::path& launch_dir,
                                                      std::string_view id,
                                                      const InstalledLoader& installed,
                                                      ClientDownloaderError error) {
  auto restore = run_blocking("Loader version file",
                              [&installed] { return restore_version_file(installed.version); });
  if (auto kept = co_await std::move(restore); !kept)
    logger().error("Failed to keep {}: {}", installed.version.path.string(), kept.error());
  logger().error("Installing {} failed: {}", id, error.what());
  if (installed.missing.empty()) co_return std::unexpected(std::move(error));
  auto describe = run_blocking("Loader files", [&launch_dir, id, &installed, &error] {
    return missing_files_text(id, launch_dir, installed.missing, error.detail());
  });
  const std::string text = co_await std::move(describe);
  co_return std::unexpected(ClientDownloaderError(ClientDownloaderError::Kind::Download, text));
}

/// Ends an attempt: a fresh install's failure removes its version file, one over an installed
/// loader (`installed`, null for none) keeps it.
boost::asio::awaitable<Outcome> attempt_ended(const fs::path& launch_dir, std::string_view id,
                                              const InstalledLoader* installed, Outcome outcome) {
  if (outcome) co_return outcome;
  if (!installed) co_return failed_install(launch_dir, id, std::move(outcome.error()));
  auto failing = failed_over_installed(launch_dir, id, *installed, std::move(outcome.error()));
  co_return co_await std::move(failing);
}

/// The finished install of a Fabric or Quilt profile: its version file reads as the profile of
/// the request's game version, whose libraries are fetched from where the install took them.
struct InstalledProfile {
  InstalledLoader loader;
  std::vector<LibraryFile> libraries;
};

std::optional<InstalledProfile> find_installed_profile(const ProfileInstallRequest& request,
                                                       const std::string& id) {
  auto version = read_installed_version_file(request.game_dir, id, request.game_version);
  if (!version) return std::nullopt;
  auto profile =
      read_loader_profile(version->text, request.game_version, request.maven_base, request.mirror);
  if (!profile) return std::nullopt;
  return InstalledProfile{.loader = {.version = std::move(*version), .missing = {}},
                          .libraries = std::move(profile->libraries)};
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
  // Refused before any folder or address is made of the versions.
  if (auto refused = refused_profile_request(request)) {
    logger().error("{}", *refused);
    co_return std::unexpected(ClientDownloaderError::unknown(std::move(*refused)));
  }
  auto find = run_blocking("Installed loader",
                           [&request, &id] { return find_installed_profile(request, id); });
  auto found = co_await std::move(find);
  const InstalledLoader* installed = found ? &found->loader : nullptr;
  auto vanilla = install_game_version(loader);
  if (auto game = co_await std::move(vanilla); !game) {
    auto ended = attempt_ended(loader.launch_dir, id, installed, std::move(game));
    co_return co_await std::move(ended);
  }
  if (found) {
    // Installed: the profile is not asked for again, only missing or damaged libraries.
    logger().info("Using the installed {}", id);
    const fs::path libraries = loader.launch_dir / "libraries";
    auto download = download_library_files(loader.client, libraries, found->libraries,
                                           loader.reporter, loader.cancel);
    auto downloaded = co_await std::move(download);
    if (downloaded) co_return Outcome{};
    auto check = run_blocking("Installed loader", [&found, &libraries] {
      return files_not_in_place(library_file_jobs(found->libraries, libraries));
    });
    found->loader.missing = co_await std::move(check);
    auto failing = failed_over_installed(loader.launch_dir, id, found->loader,
                                         ClientDownloaderError::unknown(downloaded.error()));
    co_return co_await std::move(failing);
  }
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
          .cancel = request.cancel,
          .keep_version_file = false};
}

/// The finished install of Forge or NeoForge in the request's launch folder, if any, with what
/// of it is missing. The installer way's processors are checked against the installer kept at
/// its Maven path; a jar mod's own jar beside its version file.
boost::asio::awaitable<std::optional<InstalledLoader>> installed_forge(
    ModloaderType kind, std::string maven_base, const LoaderInstallRequest& loader, ForgeWay way) {
  if (loader.loader_version.empty()) co_return std::nullopt;
  std::optional<fs::path> installer;
  if (!way.legacy && !way.jar_mod) {
    auto location = installer_location(kind, maven_base, loader.game_version, loader.loader_version,
                                       way.old_format, way.classifier);
    if (location) installer = loader.launch_dir / "libraries" / location->relative_path;
  }
  const ForgeInstallRequest request{.kind = kind,
                                    .game_version = loader.game_version,
                                    .loader_version = loader.loader_version,
                                    .game_dir = loader.launch_dir,
                                    .installer_path = {},
                                    .keep_version_file = true};
  auto find = run_blocking("Installed loader", [&request, &installer, &way] {
    return find_installed_forge(request, installer, way.jar_mod);
  });
  co_return co_await std::move(find);
}

/// The libraries a version file names that are not on disk below the launch folder's libraries,
/// as paths relative to that folder; `unreadable` among them when it is there but does not read
/// as a jar.
std::vector<fs::path> libraries_not_on_disk(const fs::path& launch_dir,
                                            const versions::MinecraftVersionManifest& manifest,
                                            const fs::path& unreadable = {}) {
  std::vector<fs::path> missing;
  for (const auto& library : manifest.libraries) {
    auto relative = artifact_relative_path(library.name);
    if (!relative) continue;
    const fs::path file = launch_dir / "libraries" / *relative;
    std::error_code error;
    if (!fs::is_regular_file(file, error) ||
        (file == unreadable && !archive::probe_archive(file)))
      missing.push_back(std::move(*relative));
  }
  return missing;
}

/// The libraries an OptiFine version file names that are not on disk, the OptiFine jar among
/// them when it does not read as a jar.
std::vector<fs::path> missing_optifine_files(const fs::path& launch_dir,
                                             const versions::MinecraftVersionManifest& manifest,
                                             const fs::path& jar) {
  std::vector<fs::path> missing;
  for (const auto& relative : libraries_not_on_disk(launch_dir, manifest, jar))
    missing.push_back(launch_dir / "libraries" / relative);
  return missing;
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
  for (auto& relative : libraries_not_on_disk(launch_dir, *manifest)) {
    missing.push_back(
        {.url = install::join_repository_url(install::kLibrariesHost, relative.generic_string()),
         .relative_path = std::move(relative)});
  }
  return missing;
}

/// An installed Forge or NeoForge: only its game version is installed, as always.
boost::asio::awaitable<Outcome> use_installed_forge(InstallerSteps& steps,
                                                    const ForgeRequest& request,
                                                    const std::string& id,
                                                    const InstalledLoader& installed) {
  auto vanilla = steps.install_vanilla(request);
  auto game = co_await std::move(vanilla);
  if (!game) {
    auto failing = failed_over_installed(request.game_dir, id, installed, std::move(game.error()));
    co_return co_await std::move(failing);
  }
  logger().info("Using the installed {}", id);
  co_return Outcome{};
}

/// NeoForge from its installer: the installer, the game version, then the processors on the
/// Java the game version asks for.
boost::asio::awaitable<Outcome> neoforge_from_installer(InstallerSteps& steps,
                                                        const ForgeRequest& request,
                                                        const ForgeWay& way) {
  auto fetch = steps.download_installer(request, way);
  if (auto got = co_await std::move(fetch); !got) co_return got;
  auto vanilla = steps.install_vanilla(request);
  if (auto game = co_await std::move(vanilla); !game) co_return game;
  steps.use_runtime(game_runtime_component(request.game_dir, request.game_version));
  auto run = steps.run_installer(request, way);
  co_return co_await std::move(run);
}

/// One attempt at OptiFine: the jar and its placement, then, without a mod loader, the
/// libraries its version file names that are not on disk.
boost::asio::awaitable<Outcome> optifine_attempt(net::http::HttpClient client,
                                                 const OptifineInstallRequest& request,
                                                 const OptifineFetchers& fetchers,
                                                 const fs::path& jar, const std::string& id,
                                                 net::download::SharedReporter reporter,
                                                 std::optional<cancellation::CancelToken> cancel) {
  auto install = run_blocking("OptiFine install", [&request, &fetchers, &jar] {
    return install_optifine(request, fetchers, archive_at(jar));
  });
  if (auto installed = co_await std::move(install); !installed)
    co_return std::unexpected(ClientDownloaderError::unknown(installed.error()));
  if (request.with_mod_loader) co_return Outcome{};
  auto missing = missing_game_libraries(request.game_dir, id);
  if (missing.empty()) co_return Outcome{};
  auto download =
      download_library_files(std::move(client), request.game_dir / "libraries", std::move(missing),
                             std::move(reporter), std::move(cancel));
  if (auto downloaded = co_await std::move(download); !downloaded)
    co_return std::unexpected(ClientDownloaderError::unknown(downloaded.error()));
  co_return Outcome{};
}

}  // namespace

InstallResult install_forge(LoaderInstallRequest loader) {
  const std::string id =
      loader_version_id(ModloaderType::kForge, loader.game_version, loader.loader_version);
  const std::string maven_base = settings::forge_maven_base_url();
  InstallerSteps steps({.kind = ModloaderType::kForge,
                        .maven_base = maven_base,
                        .runtime_component = std::string(kInstallerRuntime),
                        .client = loader.client});
  ForgeRequest request = forge_request(loader);
  auto find =
      installed_forge(ModloaderType::kForge, maven_base, loader, forge_way(loader.game_version));
  const auto found = co_await std::move(find);
  if (found && found->missing.empty()) {
    // Installed: Forge's repository is not asked.
    auto use = use_installed_forge(steps, request, id, *found);
    co_return co_await std::move(use);
  }
  request.keep_version_file = found.has_value();
  auto install = install_forge(request, steps);
  auto installed = co_await std::move(install);
  auto ended =
      attempt_ended(loader.launch_dir, id, found ? &*found : nullptr, std::move(installed));
  co_return co_await std::move(ended);
}

InstallResult install_neoforge(LoaderInstallRequest loader) {
  const std::string id =
      loader_version_id(ModloaderType::kNeoForge, loader.game_version, loader.loader_version);
  if (loader.loader_version.empty())
    co_return failed_install(loader.launch_dir, id,
                             ClientDownloaderError::unknown("NeoForge loader version is empty"));
  const std::string maven_base = settings::neoforge_maven_base_url();
  InstallerSteps steps({.kind = ModloaderType::kNeoForge,
                        .maven_base = maven_base,
                        .runtime_component = std::string(kInstallerRuntime),
                        .client = loader.client});
  ForgeRequest request = forge_request(loader);
  const ForgeWay way{.legacy = false, .old_format = false, .classifier = "universal"};
  auto find = installed_forge(ModloaderType::kNeoForge, maven_base, loader, way);
  const auto found = co_await std::move(find);
  if (found && found->missing.empty()) {
    // Installed: NeoForge's repository is not asked.
    auto use = use_installed_forge(steps, request, id, *found);
    co_return co_await std::move(use);
  }
  request.keep_version_file = found.has_value();
  auto install = neoforge_from_installer(steps, request, way);
  auto installed = co_await std::move(install);
  auto ended =
      attempt_ended(loader.launch_dir, id, found ? &*found : nullptr, std::move(installed));
  co_return co_await std::move(ended);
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
  // Without a mod loader OptiFine has a version file of its own: one a finished install left
  // stays whatever an attempt over it does.
  std::optional<InstalledLoader> found;
  if (!has_mod_loader) {
    auto find = run_blocking("Installed loader", [&launch_dir, &id, &game_version] {
      return read_installed_version_file(launch_dir, id, game_version);
    });
    if (auto version = co_await std::move(find))
      found = InstalledLoader{.version = std::move(*version), .missing = {}};
  }
  auto attempt = optifine_attempt(std::move(client), request, fetchers, jar, id,
                                  std::move(reporter), std::move(cancel));
  auto done = co_await std::move(attempt);
  if (done || has_mod_loader) co_return done;
  if (found) {
    auto check = run_blocking("Installed loader", [&launch_dir, &found, &jar] {
      return missing_optifine_files(launch_dir, found->version.manifest, jar);
    });
    found->missing = co_await std::move(check);
  }
  auto ended = attempt_ended(launch_dir, id, found ? &*found : nullptr, std::move(done));
  co_return co_await std::move(ended);
}

}  // namespace fernwick::game::loaders
