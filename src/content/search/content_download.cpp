#include "content/search/content_download.h"

#include <filesystem>

#include "cancellation/cancellation_registry.h"
#include "content/providers/content_folders.h"
#include "content/providers/content_install.h"
#include "content/providers/mod_download_progress.h"
#include "content/providers/provider_error.h"
#include "core/keyed_lock.h"
#include "core/runtime.h"
#include "installations/content/content_cache.h"
#include "installations/content/content_folder_ops.h"
#include "serde/json.h"

namespace fernwick::content::search {
namespace asio = boost::asio;
namespace fs = std::filesystem;
namespace providers = content::providers;

namespace {

asio::awaitable<void> make_folder(const fs::path& folder) {
  auto making = run_blocking("download_modification", [&] {
    std::error_code ec;
    if (fs::exists(folder, ec)) return;
    fs::create_directories(folder, ec);
    if (ec) throw providers::ProviderError(ec.message());
  });
  co_await std::move(making);
}

// The installed file's origin in its folder's cache.
asio::awaitable<void> record_installed(const fs::path& folder,
                                       const ContentDownloadRequest& request,
                                       std::string_view source,
                                       const providers::InstalledFile& installed) {
  auto recording = run_blocking("download_modification", [&] {
    providers::record_content_origin(folder, {.file_name = installed.file_name,
                                              .origin = {.project_id = request.modification_id,
                                                         .source = std::string(source),
                                                         .version_id = installed.version_id,
                                                         .icon_url = request.icon_url,
                                                         .website_url = request.website_url},
                                              .version = installed.version,
                                              .author = request.author});
  });
  co_await std::move(recording);
}

void announce_changed(const ContentDownloadRequest& request) {
  providers::emit_quietly(providers::content_kind_for_type(request.content_type).change_event,
                          serde::to_json(request.installation_id));
}

// The installed file replaces the project's other files in the folder (a picked version, or the
// newest one installed again over an older): two versions of one mod keep the game from
// starting. They are found by the origin the cache records, switched-off files too.
asio::awaitable<void> remove_other_versions(const fs::path& folder,
                                            const ContentDownloadRequest& request,
                                            std::string_view source, const std::string& kept) {
  auto removing = run_blocking("download_modification", [&] {
    const auto& kind = providers::content_kind_for_type(request.content_type);
    for (const auto& [name, record] : installations::content::load_cache(folder, kind)) {
      if (name == kept || record.project_id != request.modification_id || record.source != source) {
        continue;
      }
      installations::content::delete_content_file(folder, name);
    }
  });
  co_await std::move(removing);
}

// The picked version alone: no dependency, the cancellation token registered meanwhile.
asio::awaitable<providers::InstalledFile> install_picked(
    const providers::ModificationProvider& provider, const ContentDownloadRequest& request,
    const fs::path& folder, cancellation::CancelToken token) {
  providers::InstallVersionRequest install{.project_id = request.modification_id,
                                           .version_id = *request.version_id,
                                           .name = request.modification_name,
                                           .target_dir = folder,
                                           .cancel_token = std::move(token)};
  co_return co_await provider.install_version(std::move(install));
}

void announce_done(const ContentDownloadRequest& request) {
  providers::emit_mod_download_progress(
      {.id = request.modification_id, .name = request.modification_name, .phase = "done"});
}

}  // namespace

asio::awaitable<std::string> download_content(const providers::ModificationProvider& provider,
                                              ContentDownloadRequest request) {
  const fs::path folder =
      providers::content_dir_for_kind(request.installation_id, request.content_type);
  co_await make_folder(folder);
  // One install of a project into a folder at a time: a second waits for the first, so that each
  // removes the project's other files from a folder the other is done with. Two at once could
  // each remove the file the other had just placed, and leave none.
  auto locking = lock_keyed("content\n" + folder.string() + '\n' + request.modification_id);
  const auto held = co_await std::move(locking);
  std::optional<providers::InstalledFile> installed;
  std::exception_ptr failure;
  {
    cancellation::CancelRegistration registration(request.modification_id);
    providers::InstallRequest install{.modification_id = request.modification_id,
                                      .modification_name = request.modification_name,
                                      .target_dir = folder,
                                      .game_version = request.game_version,
                                      .loader = request.loader,
                                      .website_url = request.website_url,
                                      .cancel_token = registration.token()};
    try {
      if (request.version_id) {
        auto picking = install_picked(provider, request, folder, registration.token());
        installed = co_await std::move(picking);
      } else {
        installed = co_await provider.install(std::move(install));
      }
    } catch (const providers::DependencyDownloadError& partly) {
      installed = partly.installed();
      failure = std::current_exception();
    } catch (...) {
      failure = std::current_exception();
    }
  }
  if (installed) co_await record_installed(folder, request, provider.name(), *installed);
  // Also when only a dependency failed: the main file is in place either way.
  if (installed) {
    try {
      co_await remove_other_versions(folder, request, provider.name(), installed->file_name);
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  }
  // One change event, once the folder holds what it will: the project's old file is gone.
  if (installed) announce_changed(request);
  announce_done(request);
  if (failure) std::rethrow_exception(failure);
  co_return installed->file_name;
}

}  // namespace fernwick::content::search
