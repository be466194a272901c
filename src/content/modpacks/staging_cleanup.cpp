/*
 * Start-up cleanup of what earlier runs left on disk: staging folders unchanged for more than a
 * day, and temporary pack downloads. start_staging_cleanup spawns the jobs and ends without
 * waiting for them. The staging job lists the old folders in a blocking step, then takes them one
 * by one: it finds the installation by the folder's name, waits for that installation's modpack
 * lock, checks the age again and only then deletes.
 */
#include "content/modpacks/staging_cleanup.h"

#include <optional>
#include <string>
#include <vector>

#include <boost/asio/this_coro.hpp>

#include "content/modpacks/modpack_update.h"
#include "content/modpacks/unfinished_operations.h"
#include "store/snapshot_paths.h"
#include "core/log.h"
#include "core/runtime.h"
#include "util/file/data_dirs.h"
#include "util/file/marked_folder.h"

namespace fernwick::content::modpacks {
namespace asio = boost::asio;
namespace fs = std::filesystem;

namespace {

// Doubt counts as in use: a path that is no folder, a time that cannot be read or a time later
// than now gives false. The limit itself is still young: an age of exactly 86400 seconds is kept,
// anything more is abandoned.
bool abandoned(const fs::path& folder, fs::file_time_type now) {
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return false;
  const auto written = fs::last_write_time(folder, ec);
  if (ec || written > now) return false;
  return now - written > kStagingMaxAge;
}

std::vector<fs::path> abandoned_folders(const fs::path& root, fs::file_time_type now) {
  std::vector<fs::path> found;
  std::error_code ec;
  // A root that cannot be opened, such as one that does not exist yet, gives an empty list; an
  // error on the way ends the walk with what was found so far.
  for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    if (abandoned(it->path(), now)) found.push_back(it->path());
  }
  return found;
}

// The installation whose staging folder this is; none when no installation has its key.
std::optional<std::string> owner_of(const fs::path& folder,
                                    installations::registry::InstallationService* installations) {
  if (!installations || !installations->is_loaded()) return std::nullopt;
  const auto name = folder.filename().string();
  for (const auto& installation : installations->list()) {
    if (store::installation_folder_key(installation.id) == name) return installation.id;
  }
  return std::nullopt;
}

}  // namespace

asio::awaitable<void> cleanup_abandoned_staging(
    fs::path staging_root, installations::registry::InstallationService* installations,
    fs::file_time_type now) {
  auto listing = run_blocking("cleanup_abandoned_staging",
                              [&] { return abandoned_folders(staging_root, now); });
  const auto folders = co_await std::move(listing);
  for (const auto& folder : folders) {
    // Stays empty for a folder without a known installation, which is then removed without a lock.
    // Otherwise it is held until this pass of the loop ends, so until after the removal.
    std::optional<AsyncLock::Guard> guard;
    if (const auto owner = owner_of(folder, installations)) {
      auto locking = lock_modpack_operations(*owner);
      guard.emplace(co_await std::move(locking));
    }
    // now is still the time given to the call, so a folder written during the wait has a later
    // time and abandoned gives false for it.
    auto removing = run_blocking("cleanup_abandoned_staging", [&] {
      // A plan may have staged a new version while this one waited for the lock.
      if (!abandoned(folder, now)) return;
      std::error_code ec;
      fs::remove_all(folder, ec);
      if (ec) {
        log::logger("modification::commands::modpack")
            .warn("Failed to remove abandoned staging directory {}: {}", folder.string(),
                  ec.message());
      }
    });
    co_await std::move(removing);
  }
}

void remove_killed_pack_downloads(const fs::path& temp_dir) {
  for (const auto& removal :
       util::file::remove_marked_leftovers(temp_dir, ".tmp", kPackDownloadMarker)) {
    if (removal.error) {
      log::logger("modification::commands::modpack")
          .warn("Failed to remove {}, left by a modpack install that was cut short: {}",
                removal.folder.string(), removal.error.message());
    } else {
      log::logger("modification::commands::modpack")
          .info("Removed {}, left by a modpack install that was cut short",
                removal.folder.string());
    }
  }
}

asio::awaitable<void> start_staging_cleanup() {
  auto* installations = installations::registry::INSTALLATION_SERVICE.is_set()
                            ? &installations::registry::INSTALLATION_SERVICE.get()
                            : nullptr;
  auto executor = co_await asio::this_coro::executor;
  spawn_logged(
      executor, "cleanup abandoned staging",
      cleanup_abandoned_staging(util::file::data_dirs().data_dir / "staging", installations));
  spawn_logged(executor, "remove killed pack downloads",
               run_blocking("remove_killed_pack_downloads", [] {
                 // When the system names no temporary folder there is nothing to search, and the
                 // job ends quietly.
                 std::error_code ec;
                 const fs::path temp_dir = fs::temp_directory_path(ec);
                 if (!ec) remove_killed_pack_downloads(temp_dir);
               }));
  if (installations) {
    spawn_logged(executor, "finish cut-off modpack operations",
                 finish_cut_off_operations(process_modpack_context()));
  }
}

}  // namespace fernwick::content::modpacks
