/*
 * Carries out the steps of a Forge or NeoForge install as coroutines that await downloads and hand
 * disk work to run_blocking(). An installer, universal jar or mod zip is brought in by
 * fetch_to_libraries(), which records its path in installer_; later steps read that path, so
 * run_installer() needs a successful download before it. The installer and the universal jar are
 * read into a plan, and finish_plan() downloads its libraries, finds a Java if processors need
 * one, and completes the install. The jar mod way makes no plan: it merges the zip with the client
 * jar and writes a small version file.
 */
#include "game/loaders/installer_steps.h"

#include <utility>

#include <fmt/format.h>

#include "core/runtime.h"
#include "game/install/library_jobs.h"
#include "game/install/vanilla_install.h"
#include "game/loaders/forge_installer.h"
#include "game/loaders/installer_jar.h"
#include "game/loaders/installer_java.h"
#include "game/loaders/installer_location.h"
#include "game/loaders/jar_mod.h"
#include "game/loaders/library_download.h"
#include "net/download/download_service.h"
#include "platform/process.h"
#include "serde/json.h"
#include "serde/std_codecs.h"

namespace fernwick::game::loaders {
namespace {

namespace fs = std::filesystem;
using install::ClientDownloaderError;
using Outcome = std::expected<void, ClientDownloaderError>;

/// The repository of old version files' libraries that name none.

ForgeInstallRequest installer_request(const InstallerSource& source, const ForgeRequest& request,
                                      const fs::path& installer) {
  return {.kind = source.kind,
          .game_version = request.game_version,
          .loader_version = request.forge_version,
          .game_dir = request.game_dir,
          .installer_path = installer,
          .keep_version_file = request.keep_version_file};
}

// Handed to the installer code as ForgeInstallTools::run, so the signature has to fit that field.
// timed_out is passed on beside the status, which lets the caller tell a run that hit the limit
// from one that failed by itself.
ProcessorOutcome run_with_limit(const platform::Command& command, std::chrono::milliseconds limit) {
  auto captured = platform::run_and_capture(command, limit);
  return {.status = captured.status,
          .out = std::move(captured.out),
          .err = std::move(captured.err),
          .timed_out = captured.timed_out};
}

bool runs_client_processors(const ForgeInstallPlan& plan) {
  // Without a profile there are no processors to look at, and finish_plan() then needs no Java.
  if (!plan.profile) return false;
  for (const auto& processor : plan.profile->processors)
    if (processor.runs_on("client")) return true;
  return false;
}

}  // namespace

ForgeSteps::Result InstallerSteps::fetch_to_libraries(
    const ForgeRequest& request, const std::expected<InstallerLocation, std::string>& location,
    std::string_view what) {
  // The location comes in as it was computed, error included, so a refused version fails here with
  // the same wording as a failed transfer and before any job is made.
  if (!location)
    co_return std::unexpected(ClientDownloaderError::unknown(
        fmt::format("Forge {} download failed: {}", what, location.error())));
  const fs::path target = request.game_dir / "libraries" / location->relative_path;
  auto service = net::download::new_download_service();
  net::download::push_download_job(service.jobs, {.url = location->url, .path = target});
  // The awaitable is named before it is awaited, since g++ 12 destroys temporaries of an awaited
  // expression twice.
  auto run = net::download::download_all(service, request.reporter, request.cancel, source_.client);
  auto results = co_await std::move(run);
  if (!results)
    co_return std::unexpected(ClientDownloaderError::unknown(
        fmt::format("Forge {} download failed: {}", what, results.error().what())));
  // One job was pushed, so the first result is the whole answer. front() on an empty vector is
  // undefined, hence this check ahead of it. The run as a whole can succeed while its file failed,
  // which the check after this one catches.
  if (results->empty())
    co_return std::unexpected(ClientDownloaderError::unknown("No Downloaded files"));
  if (!results->front())
    co_return std::unexpected(ClientDownloaderError::unknown(
        fmt::format("Forge {} download failed: {}", what, results->front().error().text())));
  // Set last, so after a failed fetch installer_ still holds whatever it held before.
  installer_ = target;
  co_return Outcome{};
}

ForgeSteps::Result InstallerSteps::download_installer(const ForgeRequest& request,
                                                      const ForgeWay& way) {
  const auto location = installer_location(source_.kind, source_.maven_base, request.game_version,
                                           request.forge_version, way.old_format, way.classifier);
  co_return co_await fetch_to_libraries(request, location, "installer");
}

ForgeSteps::Result InstallerSteps::install_vanilla(const ForgeRequest& request) {
  install::InstallOptions options{.reporter = request.reporter, .cancel = request.cancel};
  auto install =
      install::install_vanilla_files(request.game_version, request.game_dir, std::move(options));
  co_return co_await std::move(install);
}

ForgeSteps::Result InstallerSteps::run_installer(const ForgeRequest& request, const ForgeWay&) {
  // The way plays no part any more: it chose the file at download time, and installer_ points at
  // that file.
  auto steps = install_from_downloaded(request);
  co_return co_await std::move(steps);
}

ForgeSteps::Result InstallerSteps::build_legacy_version(const ForgeRequest& request) {
  // The universal jar carries the version file: the installer is not needed.
  const auto location =
      universal_jar_location(source_.maven_base, request.game_version, request.forge_version);
  auto fetch = fetch_to_libraries(request, location, "universal jar");
  if (auto fetched = co_await std::move(fetch); !fetched) co_return fetched;
  // The fetch above has just set installer_, so it can be dereferenced here; built before the
  // fetch, this request would have an empty or older path.
  const auto universal = installer_request(source_, request, *installer_);
  auto read = run_blocking("Forge universal jar", [&universal] {
    return plan_universal_install(universal, open_installer_archive(universal.installer_path),
                                  install::kLibrariesHost);
  });
  auto plan = co_await std::move(read);
  // There are two layers to check: an error means the jar could not be turned into a plan, while
  // an empty optional inside a success means that it brings no version file.
  if (!plan) co_return std::unexpected(ClientDownloaderError::unknown(plan.error()));
  if (!*plan) {
    // A universal jar without a version file: the old installer brings one.
    const ForgeWay installer_way{.legacy = true, .old_format = false, .classifier = "universal"};
    // A successful download overwrites installer_, so install_from_downloaded() reads the
    // installer and not the universal jar fetched above.
    auto download = download_installer(request, installer_way);
    if (auto downloaded = co_await std::move(download); !downloaded) co_return downloaded;
    auto steps = install_from_downloaded(request);
    co_return co_await std::move(steps);
  }
  // finish_plan() takes request and universal by reference. Both stay alive for it because this
  // coroutine awaits it before its own frame ends.
  auto finish = finish_plan(request, universal, std::move(**plan));
  co_return co_await std::move(finish);
}

ForgeSteps::Result InstallerSteps::build_jar_mod(const ForgeRequest& request, const ForgeWay& way) {
  // The literal true asks for the zip whatever way.old_format says.
  const auto location = installer_location(source_.kind, source_.maven_base, request.game_version,
                                           request.forge_version, true, way.classifier);
  // The coroutine keeps the text's view until it ends: the text outlives it here.
  const std::string what = fmt::format("{} zip", way.classifier);
  auto fetch = fetch_to_libraries(request, location, what);
  if (auto fetched = co_await std::move(fetch); !fetched) co_return fetched;
  const std::string id =
      loader_version_id(source_.kind, request.game_version, request.forge_version);
  const fs::path versions = request.game_dir / "versions";
  // The game version's own jar has to be in place already: this step reads it as the base of the
  // merge and does not download it.
  const fs::path client = versions / request.game_version / (request.game_version + ".jar");
  const fs::path own = versions / id / (id + ".jar");
  // Doubled braces come out single, and to_json() supplies the quotes, so game version 1.5.2 gives
  // "inheritsFrom":"1.5.2".
  const std::string version_file = fmt::format(R"({{"id":"","inheritsFrom":{},"libraries":[]}})",
                                               serde::to_json(request.game_version));
  auto build = run_blocking("Forge jar mod",
                            [&client, zip = *installer_, &own, &request, &id,
                             &version_file]() -> std::expected<void, std::string> {
                              // The jar goes before the version file: if the merge fails, no
                              // version file is written for a version that has no jar.
                              if (auto written = write_jar_mod(client, zip, own); !written)
                                return written;
                              auto file =
                                  write_loader_version_file(request.game_dir, id, version_file);
                              if (!file) return std::unexpected(file.error());
                              return {};
                            });
  if (auto built = co_await std::move(build); !built) {
    // A zip that cannot be read is fetched anew by the next launch.
    std::error_code ignored;
    // This also runs when the merge worked but the version file could not be written. An error of
    // the removal is dropped, so the caller gets the build's own error.
    fs::remove(*installer_, ignored);
    co_return std::unexpected(
        ClientDownloaderError::unknown(fmt::format("Installing {} failed: {}", id, built.error())));
  }
  co_return Outcome{};
}

ForgeSteps::Result InstallerSteps::install_from_downloaded(const ForgeRequest& request) {
  // Guards the dereference below, as run_installer() can be called with no download before it.
  if (!installer_)
    co_return std::unexpected(ClientDownloaderError::unknown("The installer was not downloaded"));
  const auto installer = installer_request(source_, request, *installer_);
  auto read = run_blocking("Forge installer", [&installer] {
    return plan_installer_install(installer, open_installer_archive(installer.installer_path),
                                  install::kLibrariesHost);
  });
  auto plan = co_await std::move(read);
  if (!plan) co_return std::unexpected(ClientDownloaderError::unknown(plan.error()));
  auto finish = finish_plan(request, installer, std::move(*plan));
  co_return co_await std::move(finish);
}

ForgeSteps::Result InstallerSteps::finish_plan(const ForgeRequest& request,
                                               const ForgeInstallRequest& installer,
                                               ForgeInstallPlan plan) {
  // The libraries are awaited here because the blocking finish below is given no downloader of its
  // own.
  if (!plan.downloads.empty()) {
    auto download = download_library_files(source_.client, request.game_dir / "libraries",
                                           plan.downloads, request.reporter, request.cancel);
    if (auto downloaded = co_await std::move(download); !downloaded)
      co_return std::unexpected(ClientDownloaderError::unknown(
          fmt::format("Installing {} failed: {}", plan.id, downloaded.error())));
  }
  std::string java;
  // When no processor runs on the client, java stays empty and no runtime is looked for or
  // fetched.
  if (runs_client_processors(plan)) {
    auto ensure = ensure_runtime_java(source_.runtime_component, "", request.game_dir,
                                      request.reporter, request.cancel);
    auto found = co_await std::move(ensure);
    if (!found) co_return std::unexpected(found.error());
    java = std::move(*found);
  }
  auto finish = run_blocking("Forge processors", [&installer, &plan, &java] {
    // The archive opened for planning is not kept, so the installer is opened again.
    // download_libraries stays empty because the plan's files were downloaded above.
    const ForgeInstallTools tools{
        .installer = open_installer_archive(installer.installer_path),
        .download_libraries = {},
        .run = &run_with_limit,
        .main_class = jar_main_class_reader(),
        .java = java,
        .default_library_repository = std::string(install::kLibrariesHost)};
    // A failure in the libraries or the Java returns earlier, so this call does not start on a
    // half-fetched plan.
    return finish_installer_install(installer, tools, plan);
  });
  if (auto finished = co_await std::move(finish); !finished)
    co_return std::unexpected(ClientDownloaderError::unknown(finished.error()));
  co_return Outcome{};
}

}  // namespace fernwick::game::loaders
