/*
 * Brings what a launch needs onto the disk: the game files or a mod loader, components, OptiFine
 * and a Java runtime. The installing steps report through the shared launch.downloads and pass
 * over whatever the installation does not ask for. A failed install goes through download_failed,
 * which closes the progress, while a success leaves it open for the next step.
 * install_java_runtime closes it at the end and moves the state on to Processing, so it belongs
 * after the other downloads.
 */
#include "game/launch/steps/download_steps.h"

#include <string>
#include <utility>

#include "core/log.h"
#include "game/components/component_install.h"
#include "game/install/vanilla_install.h"
#include "game/launch/steps/launch_java.h"
#include "game/loaders/installer_java.h"
#include "game/loaders/loader_install.h"
#include "game/loaders/loader_table.h"
#include "game/loaders/optifine_install.h"
#include "game/loaders/optifine_jar.h"
#include "net/http/shared_client.h"

namespace fernwick::game::launch::steps {
namespace {

namespace asio = boost::asio;
using install::ClientDownloaderError;
using Outcome = std::expected<void, GameError>;

Outcome done() { return Outcome{}; }

/// Ends the download with `error`: the progress closes and the log says why.
Outcome download_failed(LaunchContext& launch, GameError error) {
  launch.downloads->finish_progress();
  // A stop request can surface as an error of the running install, so it is logged as information;
  // the caller gets the error either way.
  if (launch.control->stop_requested()) {
    log::logger("game").info("Download stopped: {}", error.debug_text());
  } else {
    log::logger("game").error("Error during download: {}", error.debug_text());
  }
  return std::unexpected(std::move(error));
}

// Leaves the progress open on success, since further steps may still report to it.
Outcome downloaded(LaunchContext& launch,
                   const std::expected<void, ClientDownloaderError>& installed) {
  if (installed) return done();
  return download_failed(
      launch, GameError(GameErrorKind::kClientDownloaderError, installed.error().what()));
}

}  // namespace

asio::awaitable<Outcome> remove_stale_optifine(LaunchContext& launch) {
  const auto& installation = launch.installation;
  std::optional<std::string> keep;
  // The mod jar name of the chosen build is handed over as the one to keep; without a choice, keep
  // stays empty.
  if (installation.optifine) keep = loaders::optifine_mod_jar_name(*installation.optifine);
  loaders::remove_stale_optifine_jars(installation.game_dir / "mods", keep);
  co_return done();
}

asio::awaitable<Outcome> install_game_files(LaunchContext& launch) {
  // Downloading was announced when the launch began.
  const auto& installation = launch.installation;
  // A loader's install brings its game version first.
  if (installation.modloader_type) co_return done();
  // Lives in the coroutine's frame, so it is still there while the install is awaited.
  install::InstallOptions options;
  options.reporter = launch.downloads;
  options.cancel = launch.control->cancel_token();
  auto install =
      install::install_vanilla_version(installation.version, installation.launch_dir, options);
  auto files = co_await std::move(install);
  if (!files)
    co_return download_failed(
        launch, GameError(GameErrorKind::kClientDownloaderError, files.error().what()));
  co_return done();
}

asio::awaitable<Outcome> install_loader(LaunchContext& launch) {
  const auto& installation = launch.installation;
  if (!installation.modloader_type) co_return done();
  // A loader without a version ends the launch here, before its installer is called.
  if (!installation.modloader_version)
    co_return download_failed(launch, GameError(GameErrorKind::kUnknownError));
  // The loader's table row brings its own installer, so this step needs no case for each loader;
  // build_command takes the JVM flag from the same row.
  const auto& row = loaders::loader_row(*installation.modloader_type);
  auto install = row.install({.client = net::http::http_client(),
                              .game_version = installation.version,
                              .loader_version = *installation.modloader_version,
                              .launch_dir = installation.launch_dir,
                              .reporter = launch.downloads,
                              .cancel = launch.control->cancel_token()});
  auto installed = co_await std::move(install);
  co_return downloaded(launch, installed);
}

asio::awaitable<Outcome> install_components(LaunchContext& launch) {
  // Components are installed one after another in list order. The first failure ends the step: if
  // the second of three fails, the third is not tried and the first is not undone here.
  for (const auto& component : launch.installation.components) {
    components::ComponentRequest request{.uid = component.uid,
                                         .version = component.version,
                                         .meta_url = component.meta_url,
                                         .game_dir = launch.installation.game_dir};
    auto install = components::install_components(std::move(request), launch.downloads,
                                                  launch.installation.launch_dir);
    if (auto installed = co_await std::move(install); !installed) {
      // download_failed logs the error as well but is not given the uid, so this line says which
      // component it was.
      log::logger("game").error("Failed to download component {}: {}", component.uid,
                                installed.error().what());
      co_return downloaded(launch, installed);
    }
  }
  co_return done();
}

asio::awaitable<Outcome> install_optifine(LaunchContext& launch) {
  const auto& installation = launch.installation;
  if (!installation.optifine) co_return done();
  // The installer is told whether a mod loader is chosen, because version_overlays_of lays
  // OptiFine over the version only without one.
  auto install = loaders::fetch_and_install_optifine(
      net::http::http_client(), *installation.optifine, installation.modloader_type.has_value(),
      installation.launch_dir, installation.game_dir, launch.downloads,
      launch.control->cancel_token());
  auto installed = co_await std::move(install);
  co_return downloaded(launch, installed);
}

void remove_optifine_after_exit(LaunchContext& launch) {
  // While no exit is recorded, the mods folder is left alone. Otherwise no jar is named as the one
  // to keep, not even that of the chosen build.
  if (!launch.exit) return;
  loaders::remove_stale_optifine_jars(launch.installation.game_dir / "mods", std::nullopt);
}

asio::awaitable<Outcome> install_java_runtime(LaunchContext& launch) {
  // A configured Java path means no runtime is fetched. An empty one asks for the runtime of the
  // version, and launch_runtime_of may still answer none, which is not a failure here.
  const auto runtime =
      configured_java_path(launch).empty() ? launch_runtime_of(launch.installation) : std::nullopt;
  if (runtime) {
    // A version file without a major version takes any build of the component.
    std::string hint = runtime->major_version > 0 ? std::to_string(runtime->major_version) : "";
    auto ensure = loaders::ensure_runtime_java(runtime->component, std::move(hint),
                                               launch.installation.launch_dir, launch.downloads,
                                               launch.control->cancel_token());
    if (auto java = co_await std::move(ensure); !java)
      co_return download_failed(
          launch, GameError(GameErrorKind::kClientDownloaderError, java.error().what()));
  }
  // Reached with or without a runtime to fetch; the failure above has already closed the progress
  // through download_failed.
  launch.downloads->finish_progress();
  log::logger("game").info("Download completed.");
  // Reports under the launch's number: if launch 3 gets here after launch 4 has become current,
  // its Processing is dropped.
  launch.states.record_for_launch(launch.installation.id, launch.launch_number,
                                  GameState::kProcessing);
  co_return done();
}

}  // namespace fernwick::game::launch::steps
