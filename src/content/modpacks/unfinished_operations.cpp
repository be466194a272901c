/*
 * Recovers from pack installs and updates that another run left half done. A mark file lies in the
 * game folder while an operation is under way; its first line is a random text of the run, so
 * operations of this run are passed over even when recovery runs beside them.
 * finish_cut_off_operations first deletes marked folders that no installation names, then collects
 * the marked installations, and last settles each under its modpack lock: an install by removing
 * the installation, an update by restoring its snapshot.
 */
#include "content/modpacks/unfinished_operations.h"

#include <cstdint>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "content/modpacks/modpack_log.h"
#include "core/log.h"
#include "core/runtime.h"
#include "installations/registry/installation_dirs.h"
#include "platform/atomic_file.h"
#include "platform/file_read.h"

namespace fernwick::content::modpacks {
namespace asio = boost::asio;
namespace fs = std::filesystem;

namespace {

// A text of this run of the launcher alone, made once.
const std::string& run_mark() {
  static const std::string mark = [] {
    std::random_device device;
    return fmt::format("{:08x}{:08x}", device(), device());
  }();
  return mark;
}

// A mark holds a run's text, a snapshot id and a flag: a few dozen bytes.
constexpr std::uint64_t kMarkLimit = 4096;

// The lines of a mark file; none when no small regular file is there (nothing, a folder, a
// pipe, which would wait for a writer for good).
std::optional<std::vector<std::string>> read_mark(const fs::path& marker) {
  const auto text = platform::read_file_bytes(marker, kMarkLimit);
  if (!text) return std::nullopt;
  std::istringstream in(*text);
  std::vector<std::string> lines;
  // The final line end adds no extra line, so the three ended lines of an update mark read back as
  // exactly three. An empty file gives an empty list, which is not the same as no file.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

void remove_mark(const fs::path& marker) {
  std::error_code ec;
  fs::remove(marker, ec);
  if (ec) modpack_log().warn("Failed to remove {}: {}", marker.string(), ec.message());
}

// What another run left under way in one installation's game folder.
struct CutOff {
  std::string installation_id;
  std::optional<UpdateUnderWay> update;  ///< none: an install
};

std::vector<CutOff> cut_off_operations(installations::registry::InstallationService& service) {
  std::vector<CutOff> found;
  for (const auto& installation : service.list()) {
    if (!installation.linked_modpack) continue;
    const auto game_dir =
        installations::registry::installation_game_dir(installation, service.context());
    const auto install = read_mark(game_dir / kInstallingMarkerName);
    // The install mark is looked at first and settles the matter: an installation that is removed
    // as a whole needs no rollback.
    if (install && !install->empty() && install->front() != run_mark()) {
      found.push_back({installation.id, std::nullopt});
      continue;
    }
    const auto update = read_mark(game_dir / kUpdatingMarkerName);
    // The three lines are the run's text, the snapshot id and the flag, as mark_update_under_way
    // writes them. A mark with another number of lines is passed over.
    if (update && update->size() == 3 && update->front() != run_mark()) {
      found.push_back({installation.id, UpdateUnderWay{.installation_id = installation.id,
                                                       .game_dir = game_dir,
                                                       .snapshot_id = (*update)[1],
                                                       .had_user_backup = (*update)[2] == "1"}});
    }
  }
  return found;
}

bool listed_game_dir(const fs::path& folder, const std::vector<fs::path>& game_dirs) {
  for (const auto& game_dir : game_dirs) {
    std::error_code ec;
    // Comparing the normalised texts matches a/./b with a/b even when neither exists. equivalent
    // also sees through links; an error from it, as for a missing folder, counts as different.
    if (game_dir.lexically_normal() == folder.lexically_normal() ||
        fs::equivalent(game_dir, folder, ec)) {
      return true;
    }
  }
  return false;
}

// An install killed after its marked folder was moved into place and before its record was
// saved leaves a folder that no installation names: removed when another run marked it.
void remove_unlisted_installs(installations::registry::InstallationService& service) {
  if (!service.context().installations_dir) return;
  std::vector<fs::path> game_dirs;
  // Takes every installation, not just the linked ones, so that the folder of any listed one is
  // spared.
  for (const auto& installation : service.list()) {
    game_dirs.push_back(
        installations::registry::installation_game_dir(installation, service.context()));
  }
  std::error_code ec;
  for (fs::directory_iterator it(service.context().installations_dir(), ec), end; !ec && it != end;
       it.increment(ec)) {
    const auto& folder = it->path();
    std::error_code kind;
    // is_directory follows links, so links are ruled out separately; names with a leading dot are
    // left alone too.
    if (folder.filename().string().starts_with(".") || it->is_symlink(kind) ||
        !it->is_directory(kind)) {
      continue;
    }
    const auto mark = read_mark(folder / kInstallingMarkerName);
    // Only a mark of another run allows deletion: a folder without one may be anything, and this
    // run's mark may belong to an install still going on.
    if (!mark || mark->empty() || mark->front() == run_mark()) continue;
    if (listed_game_dir(folder, game_dirs)) continue;
    std::error_code removed;
    fs::remove_all(folder, removed);
    if (removed) {
      modpack_log().warn("Failed to remove {}, left by a modpack install that was cut short: {}",
                         folder.string(), removed.message());
    } else {
      modpack_log().info("Removed {}, left by a modpack install that was cut short",
                         folder.string());
    }
  }
}

void finish(const CutOff& cut_off, const ModpackContext& context) {
  const auto& id = cut_off.installation_id;
  try {
    if (!cut_off.update) {
      context.installations->remove(id);
      modpack_log().warn("Removed modpack installation {}: its install was cut off", id);
      return;
    }
    // Without snapshots nothing can be restored; the mark stays, so a later run can try again.
    if (!context.snapshots) return;
    restore_before_update(context, *cut_off.update);
    // The mark goes only after the restore has worked. If the restore throws or the launcher is
    // killed during it, the mark remains and a later run finds the update again.
    mark_update_finished(cut_off.update->game_dir);
    modpack_log().warn("Rolled back the modpack update of {}: it was cut off", id);
  } catch (const std::exception& e) {
    modpack_log().error("Failed to finish the cut-off modpack operation of {}: {}", id, e.what());
  }
}

}  // namespace

void mark_install_under_way(const fs::path& game_dir) {
  fs::create_directories(game_dir);
  platform::atomic_write_file(game_dir / kInstallingMarkerName, run_mark() + "\n");
}

void mark_install_finished(const fs::path& game_dir) {
  remove_mark(game_dir / kInstallingMarkerName);
}

// cut_off_operations reads these lines by position, so their order and number must change in both
// places together.
void mark_update_under_way(const UpdateUnderWay& update) {
  platform::atomic_write_file(
      update.game_dir / kUpdatingMarkerName,
      fmt::format("{}\n{}\n{}\n", run_mark(), update.snapshot_id, update.had_user_backup ? 1 : 0));
}

void mark_update_finished(const fs::path& game_dir) { remove_mark(game_dir / kUpdatingMarkerName); }

asio::awaitable<void> finish_cut_off_operations(ModpackContext context) {
  if (!context.installations || !context.installations->is_loaded()) co_return;
  auto listing = run_blocking("finish_cut_off_operations", [&] {
    remove_unlisted_installs(*context.installations);
    return cut_off_operations(*context.installations);
  });
  const auto found = co_await std::move(listing);
  for (const auto& cut_off : found) {
    auto locking = lock_modpack_operations(cut_off.installation_id);
    const auto guard = co_await std::move(locking);
    auto finishing = run_blocking("finish_cut_off_operations", [&] { finish(cut_off, context); });
    co_await std::move(finishing);
  }
}

}  // namespace fernwick::content::modpacks
