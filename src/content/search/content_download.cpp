#include "content/search/content_download.h"

#include <filesystem>

#include "cancellation/cancellation_registry.h"
#include "content/providers/content_folders.h"
#include "content/providers/content_install.h"
#include "content/providers/mod_download_progress.h"
#include "content/providers/provider_error.h"
#include "content/search/install_journal.h"
#include "core/keyed_lock.h"
#include "core/runtime.h"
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

// What the install leaves in the folder once it has chosen its file: that file, recorded, and
// none of the project's other files.
InstallJournal journal_of(const ContentDownloadRequest& request, std::string_view source,
                          const fs::path& folder, const providers::InstalledFile& installed,
                          std::uint64_t size = 0) {
  return {.installation_id = request.installation_id,
          .content_type = request.content_type,
          .folder = folder.string(),
          .source = std::string(source),
          .project_id = request.modification_id,
          .file_name = installed.file_name,
          .size = size,
          .version_id = installed.version_id,
          .version = installed.version,
          .icon_url = request.icon_url,
          .website_url = request.website_url,
          .author = request.author};
}

void announce_changed(const ContentDownloadRequest& request) {
  providers::emit_quietly(providers::content_kind_for_type(request.content_type).change_event,
                          serde::to_json(request.installation_id));
}

// The picked version alone: no dependency, the cancellation token registered meanwhile.
asio::awaitable<providers::InstalledFile> install_picked(
    const providers::ModificationProvider& provider, const ContentDownloadRequest& request,
    const fs::path& folder, cancellation::CancelToken token,
    providers::BeforePlacing before_placing) {
  providers::InstallVersionRequest install{.project_id = request.modification_id,
                                           .version_id = *request.version_id,
                                           .name = request.modification_name,
                                           .target_dir = folder,
                                           .cancel_token = std::move(token),
                                           .before_placing = std::move(before_placing)};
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
  auto locking = lock_keyed(install_lock_key(folder, request.modification_id));
  const auto held = co_await std::move(locking);
  // The journal of this project's install here that a killed launcher left, if the start has
  // not settled it yet: finished or forgotten before this install writes its own.
  const fs::path journal_file = install_journal_path(folder, request.modification_id);
  auto settling = run_blocking("download_modification",
                               [&journal_file] { settle_install_journal(journal_file); });
  co_await std::move(settling);
  bool journaled = false;
  const providers::BeforePlacing write_journal = [&](const providers::InstalledFile& chosen,
                                                     std::uint64_t size) -> asio::awaitable<void> {
    auto writing = run_blocking("download_modification", [&] {
      write_install_journal(journal_file,
                            journal_of(request, provider.name(), folder, chosen, size));
    });
    co_await std::move(writing);
    journaled = true;
  };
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
                                      .cancel_token = registration.token(),
                                      .before_placing = write_journal};
    try {
      if (request.version_id) {
        auto picking =
            install_picked(provider, request, folder, registration.token(), write_journal);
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
  // Also when only a dependency failed: the main file is in place either way. It is recorded
  // before the project's other files go, and the journal goes last, so a kill anywhere between
  // leaves what the next start finishes.
  if (installed) {
    const auto done = journal_of(request, provider.name(), folder, *installed);
    auto finishing = run_blocking("download_modification", [&] {
      record_installed_file(folder, done);
      remove_other_versions(folder, done);
    });
    try {
      co_await std::move(finishing);
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  }
  if (journaled) {
    auto dropping =
        run_blocking("download_modification", [&] { drop_install_journal(journal_file); });
    co_await std::move(dropping);
  }
  // One change event, once the folder holds what it will: the project's old file is gone.
  if (installed) announce_changed(request);
  announce_done(request);
  if (failure) std::rethrow_exception(failure);
  co_return installed->file_name;
}

}  // namespace fernwick::content::search
