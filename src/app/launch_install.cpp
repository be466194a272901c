// What the launch installs before it builds the command: game, mod loader, components, OptiFine
// and the Java runtime.
#include "app/launch_install.h"

#include <memory>
#include <string>

#include <fmt/format.h>

#include "app/launch_java.h"
#include "core/log.h"
#include "game/components/component_install.h"
#include "game/install/vanilla_install.h"
#include "game/loader_install/installer_java.h"
#include "game/loader_install/loader_install.h"
#include "game/loaders/optifine_install.h"
#include "game/loaders/optifine_jar.h"
#include "net/download/progress_reporter.h"
#include "net/http/shared_client.h"
#include "settings/loader_version.h"

namespace fernwick::app {
namespace {

namespace asio = boost::asio;
namespace loader_install = game::loader_install;
using game::install::ClientDownloaderError;
using game::launch::GameError;
using game::launch::GameErrorKind;
using game::launch::steps::LaunchContext;
using Outcome = std::expected<void, GameError>;

// Keeps only the text of the error and gives it one kind, so a failed game, loader, component,
// OptiFine or Java install looks the same to the launch except for its message.
GameError downloader_error(const ClientDownloaderError& error) {
  return GameError(GameErrorKind::kClientDownloaderError, error.what());
}

using LoaderInstaller = loader_install::InstallResult (*)(net::http::HttpClient, std::string,
                                                          std::string, std::filesystem::path,
                                                          net::download::SharedReporter);

// The four installers share one signature, so the caller can run whichever is picked through a
// single pointer. A name that loader_kind_named does not know gives null, which the caller has to
// test before calling.
LoaderInstaller installer_of(std::string_view type) {
  using settings::LoaderKind;
  const auto kind = settings::loader_kind_named(type);
  if (!kind) return nullptr;
  switch (*kind) {
    case LoaderKind::Forge: return &loader_install::install_forge;
    case LoaderKind::NeoForge: return &loader_install::install_neoforge;
    case LoaderKind::Fabric: return &loader_install::install_fabric;
    case LoaderKind::Quilt: return &loader_install::install_quilt;
  }
  // Reached only by a kind without a case above; it then ends like an unknown name.
  return nullptr;
}

// `launch` is held by reference across the awaits, so the caller must keep it alive until this
// ends. The client is used only when a mod loader is set.
asio::awaitable<Outcome> install_game_and_loader(const LaunchContext& launch,
                                                 net::http::HttpClient client,
                                                 net::download::SharedReporter reporter) {
  const auto& installation = launch.installation;
  std::expected<void, ClientDownloaderError> installed;
  // An empty type means the plain game. With a loader set, the vanilla install is not called here:
  // the loader's installer gets the game version along with its own.
  if (!installation.modloader_type) {
    game::install::InstallOptions options;
    options.reporter = std::move(reporter);
    auto install = game::install::install_vanilla_version(
        installation.version, installation.launch_dir, std::move(options));
    auto files = co_await std::move(install);
    // `installed` starts as success and only an error is copied over; the value of a successful
    // vanilla install is not needed.
    if (!files) installed = std::unexpected(files.error());
  } else {
    const auto installer = installer_of(*installation.modloader_type);
    // Both are tested before use: calling a null pointer or reading an empty version would be
    // undefined behaviour.
    if (!installer || !installation.modloader_version)
      co_return std::unexpected(GameError(GameErrorKind::kUnknownError));
    auto install =
        installer(std::move(client), installation.version, *installation.modloader_version,
                  installation.launch_dir, std::move(reporter));
    installed = co_await std::move(install);
  }
  if (!installed) co_return std::unexpected(downloader_error(installed.error()));
  co_return Outcome{};
}

asio::awaitable<Outcome> install_components(const LaunchContext& launch,
                                            net::download::SharedReporter reporter) {
  // One component at a time, in the record's order. The first failure ends the loop, so later
  // components are not tried. The reporter is copied, not moved, because the next round needs it
  // again.
  for (const auto& component : launch.installation.components) {
    game::components::ComponentRequest request{.uid = component.uid,
                                               .version = component.version,
                                               .meta_url = component.meta_url,
                                               .game_dir = launch.installation.game_dir};
    auto install = game::components::install_components(std::move(request), reporter,
                                                        launch.installation.launch_dir);
    if (auto installed = co_await std::move(install); !installed) {
      // The uid and version are logged here because the error handed up carries only the
      // download's own text.
      log::logger("game").error("Failed to download component {}: {}", component.uid,
                                installed.error().what());
      co_return std::unexpected(downloader_error(installed.error()));
    }
  }
  co_return Outcome{};
}

/// The runtime the version asks for, unless a Java path is configured.
asio::awaitable<Outcome> install_runtime(const LaunchContext& launch,
                                         net::download::SharedReporter reporter) {
  if (!configured_java_path(launch).empty()) co_return Outcome{};
  const auto runtime = launch_runtime_of(launch.installation);
  // Knowing no runtime is no failure: the step ends well, and launch_java_path later falls back to
  // "jre-legacy".
  if (!runtime) co_return Outcome{};
  // A version file without a major version takes any build of the component.
  std::string hint = runtime->major_version > 0 ? std::to_string(runtime->major_version) : "";
  auto ensure = loader_install::ensure_runtime_java(
      runtime->component, std::move(hint), launch.installation.launch_dir, std::move(reporter));
  if (auto java = co_await std::move(ensure); !java)
    co_return std::unexpected(downloader_error(java.error()));
  co_return Outcome{};
}

// Each step starts only after the one before succeeded, and the first error is returned as it is.
// The runtime comes last because launch_runtime_of reads the version files under launch_dir, the
// folder the earlier steps install into.
asio::awaitable<Outcome> install_all(const LaunchContext& launch,
                                     net::download::SharedReporter reporter) {
  const auto& installation = launch.installation;
  auto client = net::http::http_client();
  auto game = install_game_and_loader(launch, client, reporter);
  if (auto installed = co_await std::move(game); !installed) co_return installed;
  auto components = install_components(launch, reporter);
  if (auto installed = co_await std::move(components); !installed) co_return installed;
  if (installation.optifine) {
    auto optifine = loader_install::install_optifine(
        client, *installation.optifine, installation.modloader_type.has_value(),
        installation.launch_dir, installation.game_dir, reporter);
    if (auto installed = co_await std::move(optifine); !installed)
      co_return std::unexpected(downloader_error(installed.error()));
  }
  // The last use of the reporter, so it is moved here; the steps above had to copy it.
  auto runtime = install_runtime(launch, std::move(reporter));
  co_return co_await std::move(runtime);
}

}  // namespace

asio::awaitable<Outcome> install_launch_game(LaunchContext& launch) {
  const auto& installation = launch.installation;
  // Stays empty without an OptiFine choice, so no jar is named as the one to keep.
  std::optional<std::string> keep;
  if (installation.optifine) keep = game::loaders::optifine_mod_jar_name(*installation.optifine);
  // Comes before the first download, so the old jars are cleared even when the install then fails.
  game::loaders::remove_stale_optifine_jars(installation.game_dir / "mods", keep);

  auto reporter = std::make_shared<net::download::ProgressReporter>();
  auto install = install_all(launch, reporter);
  auto installed = co_await std::move(install);
  // The result is held back until the progress is closed, so a failed install finishes its
  // progress just as a successful one does.
  reporter->finish_progress();
  co_return installed;
}

}  // namespace fernwick::app
