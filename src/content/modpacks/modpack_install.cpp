/*
 * Installs a modpack as a new installation. install_modpack_impl runs install_steps, which
 * resolves the pack version with its archive in a temporary folder, creates the installation with
 * an installing mark, and lets fill_installation download the files, write the lock and mark the
 * install finished. If filling fails, the new installation is removed again. At the end
 * install_modpack_impl emits a "done" event and then returns the installation with its skipped
 * files, or throws the failure's text as a ModpackError.
 */
#include "content/modpacks/modpack_install.h"

#include <fmt/format.h>

#include "content/modpacks/modpack_error.h"
#include "content/modpacks/modpack_lock.h"
#include "content/modpacks/modpack_log.h"
#include "content/modpacks/pack_version.h"
#include "content/modpacks/staging_cleanup.h"
#include "content/modpacks/unfinished_operations.h"
#include "content/providers/content_folders.h"
#include "core/log.h"
#include "core/runtime.h"
#include "installations/registry/installation_dirs.h"
#include "util/file/marked_folder.h"

namespace fernwick::content::modpacks {
namespace asio = boost::asio;
namespace fs = std::filesystem;
using installations::registry::Installation;

namespace {

// A fresh folder in the system's temporary folder for the pack archive, removed with its
// contents when it goes; marked, so that the next start removes it when the launcher is killed.
util::file::MarkedFolder pack_download_folder() {
  // Filesystem errors derive from std::system_error. Their what() can carry the operation and
  // paths, so just the code's message, such as "No space left on device", goes into the user's
  // text.
  try {
    return util::file::MarkedFolder(fs::temp_directory_path(), ".tmp", kPackDownloadMarker);
  } catch (const std::system_error& e) {
    throw ModpackError(e.code().message());
  }
}

// True for an empty text as well, since the search then finds no character either.
bool blank(const std::string& text) {
  return text.find_first_not_of(" \t\r\n\f\v") == std::string::npos;
}

Installation new_pack_installation(const InstallModpackRequest& request, const ModpackMeta& meta,
                                   const installations::registry::InstallationContext& context) {
  // A blank name counts as not given: "  " yields the modpack's name, while " My pack " is used as
  // it stands, spaces included. Both choices are strings inside request, so the reference stays
  // valid as long as request does.
  const auto& name = request.installation_name && !blank(*request.installation_name)
                         ? *request.installation_name
                         : request.modpack_name;
  auto installation = installations::registry::new_installation(name, meta.mc_version, context);
  installation.modloader = meta.modloader;
  if (request.icon_url) installation.icon = installations::registry::Image{*request.icon_url};
  // The version recorded is the one that was resolved, taken from meta, not the one the request
  // asked for.
  installation.linked_modpack =
      installations::registry::LinkedModpack{.source = request.source,
                                             .project_id = request.modpack_id,
                                             .version_id = meta.version_id,
                                             .name = request.modpack_name,
                                             .author = request.author,
                                             .icon_url = request.icon_url,
                                             .website_url = request.website_url,
                                             .version_number = meta.version_number};
  return installation;
}

// Stores the new installation with its folder marked as installing from the start: the mark is
// written into a staging folder, which becomes the installation's folder before the record is
// saved. A launcher killed at any point leaves a staging folder, removed as a leftover at the
// next start, or a marked folder, which the next start removes with its record if it has one.
Installation create_marked_installation(installations::registry::InstallationService& service,
                                        Installation record) {
  const auto staging = service.new_staging_folder();
  try {
    mark_install_under_way(staging);
  } catch (const std::exception& e) {
    // Clean-up uses the error_code overload so that a folder which cannot be deleted does not
    // replace the marking failure, which is the one to report.
    std::error_code ec;
    fs::remove_all(staging, ec);
    throw ModpackError(e.what());
  }
  return service.adopt(std::move(record), staging);
}

// Steps after the installation exists; a failure here removes it again.
asio::awaitable<std::vector<SkippedPackFile>> fill_installation(
    const InstallModpackRequest& request, const ModpackMeta& meta, const Installation& created,
    const fs::path& archive, cancellation::CancelToken cancel, const ModpackContext& context) {
  const auto game_dir =
      installations::registry::installation_game_dir(created, context.installations->context());
  // The archive is read here and again by the download below, so the caller has to keep its
  // temporary folder until this coroutine ends.
  auto resolving = resolve_modpack_files(request.source, archive);
  auto contents = co_await std::move(resolving);
  auto downloading = download_modpack_files({.archive = archive,
                                             .files = contents.files,
                                             .override_folders = contents.override_folders,
                                             .game_dir = game_dir,
                                             .progress_id = request.modpack_id,
                                             .installation_id = created.id,
                                             .name = request.modpack_name,
                                             .cancel = std::move(cancel),
                                             .limits = context.limits,
                                             .concurrency = context.concurrency},
                                            context.download);
  auto skipped = co_await std::move(downloading);
  // The order matters: the lock is written before the install is marked finished. A launcher
  // killed between the two leaves the mark in place, and the next start treats the installation as
  // unfinished.
  auto locking = run_blocking("install_modpack", [&] {
    write_modpack_lock(game_dir, meta.version_id, meta.version_number, contents.files);
    mark_install_finished(game_dir);
  });
  co_await std::move(locking);
  // Skipped files do not fail the install; they travel back to the caller inside InstalledModpack.
  co_return skipped;
}

asio::awaitable<InstalledModpack> install_steps(const InstallModpackRequest& request,
                                                cancellation::CancelToken cancel,
                                                const ModpackContext& context) {
  // Declared ahead of the other steps so that it is destroyed after them; fill_installation still
  // reads the archive from this folder.
  const auto folder = pack_download_folder();
  const auto archive = folder.path() / "modpack.archive";
  // The token is copied into the request, not moved, because fill_installation needs it later.
  auto resolving = resolve_modpack_version({.source = request.source,
                                            .project_id = request.modpack_id,
                                            .version_id = request.version_id,
                                            .archive = archive,
                                            .progress_id = request.modpack_id,
                                            .name = request.modpack_name,
                                            .cancel = cancel},
                                           context.download);
  // A failure up to this point leaves the coroutine directly: no installation has been stored, so
  // there is nothing to roll back.
  const auto meta = co_await std::move(resolving);
  auto& service = *context.installations;
  auto creating = run_blocking("install_modpack", [&] {
    return create_marked_installation(service,
                                      new_pack_installation(request, meta, service.context()));
  });
  const auto created = co_await std::move(creating);

  // The failure is kept as text and dealt with after the handler, because C++ does not allow
  // co_await inside a catch block and the roll-back has to await its task.
  std::optional<std::string> failure;
  std::vector<SkippedPackFile> skipped;
  try {
    auto filling = fill_installation(request, meta, created, archive, cancel, context);
    skipped = co_await std::move(filling);
  } catch (const std::exception& e) {
    failure = e.what();
  }
  if (!failure) co_return InstalledModpack{created, std::move(skipped)};

  modpack_log().error("Modpack {} failed to install: {}", request.modpack_name, *failure);
  // A roll-back that fails is logged and goes no further, so the caller still receives the failure
  // that stopped the install.
  try {
    auto removing = run_blocking("install_modpack", [&] { service.remove(created.id); });
    co_await std::move(removing);
  } catch (const std::exception& e) {
    modpack_log().error("Failed to roll back the failed modpack installation: {}", e.what());
  }
  throw ModpackError(*failure);
}

}  // namespace

// request and context are taken by value so that they live in this frame; install_steps and the
// coroutines below it hold them by reference across their suspensions.
asio::awaitable<InstalledModpack> install_modpack_impl(InstallModpackRequest request,
                                                       cancellation::CancelToken cancel,
                                                       ModpackContext context) {
  std::optional<InstalledModpack> installed;
  std::optional<std::string> failure;
  try {
    auto installing = install_steps(request, std::move(cancel), context);
    installed = co_await std::move(installing);
  } catch (const std::exception& e) {
    // The text alone is carried on, so whatever standard exception stopped the install, the caller
    // sees a ModpackError.
    failure = e.what();
  }
  // Comes before the throw, so the progress shown under this modpack's id is ended after a failure
  // too: "done" means that the install is over, not that it succeeded. An empty emit function is
  // skipped, since calling one would throw.
  if (context.download.emit) {
    context.download.emit(
        {.id = request.modpack_id, .name = request.modpack_name, .phase = "done"});
  }
  if (failure) throw ModpackError(*failure);
  // Without a failure the await above has filled installed, so it can be dereferenced here.
  co_return std::move(*installed);
}

}  // namespace fernwick::content::modpacks
