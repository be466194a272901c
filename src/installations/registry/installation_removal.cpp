/*
 * Removes an installation in two stages. Under the lock its folder is renamed aside and its record
 * is dropped from the saved list; after the lock is released the renamed folder is deleted,
 * however long that takes. The checks that can refuse a removal and the rename come before the
 * record is touched, so a refusal leaves list and folder as they were. For an installation with
 * its own game_directory this method drops the record and leaves the folder alone.
 */
#include <system_error>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "core/log.h"
#include "installations/registry/hidden_folders.h"
#include "installations/registry/installation_dirs.h"
#include "installations/registry/installation_error.h"
#include "installations/registry/installation_log.h"
#include "installations/registry/installation_service.h"
#include "util/text/utf8.h"

namespace fernwick::installations::registry {
namespace fs = std::filesystem;
namespace {

// None for an empty path and for one that does not exist or cannot be resolved, so a caller can
// tell "unknown" from a real location.
std::optional<fs::path> canonical_or_none(const fs::path& path) {
  if (path.empty()) return std::nullopt;
  std::error_code ec;
  fs::path out = fs::canonical(path, ec);
  if (ec) return std::nullopt;
  return out;
}

}  // namespace

RemovedInstallation InstallationService::remove(std::string_view id) {
  if (context_.is_busy && context_.is_busy(id)) {
    throw InstallationError(fmt::format("Installation {} is busy", id));
  }
  Installation removed;
  fs::path game_dir;
  std::optional<fs::path> set_aside;
  std::optional<std::string> new_current;
  {
    std::lock_guard lock(mutex_);
    if (!config_) {
      installation_log().error("Installations config not initialized");
      throw InstallationError("Installations config not initialized");
    }
    installation_log().info("Removing installation {}", id);
    auto& list = config_->installations;
    const auto it =
        std::find_if(list.begin(), list.end(), [&](const Installation& i) { return i.id == id; });
    if (it == list.end()) throw InstallationError(fmt::format("Installation {} not found", id));
    game_dir = installation_game_dir(*it, context_);

    std::error_code ec;
    const bool own_folder = it->game_directory.has_value();
    // The status is that of the entry itself, so a link to nowhere still counts as there and then
    // fails the canonical check below. A folder that is missing altogether skips the block, and
    // just the record goes.
    if (!own_folder && fs::exists(fs::symlink_status(game_dir, ec))) {
      const auto canonical = canonical_or_none(game_dir);
      const auto parent =
          canonical_or_none(context_.installations_dir ? context_.installations_dir() : fs::path());
      const auto default_game =
          canonical_or_none(context_.default_game_dir ? context_.default_game_dir() : fs::path());
      bool shared = false;
      for (const Installation& other : list) {
        if (other.id == id) continue;
        const auto other_dir = canonical_or_none(installation_game_dir(other, context_));
        // Overlap counts in both directions: deleting /i/a would take another installation at
        // /i/a/b with it, and deleting /i/a/b would tear a piece out of one at /i/a.
        if (canonical && other_dir &&
            (is_within(*other_dir, *canonical) || is_within(*canonical, *other_dir))) {
          shared = true;
        }
      }
      // The folder must resolve to a direct child of the installations folder. With that at /i,
      // /i/a passes, while /i itself, /i/x/y and a link leading elsewhere are refused.
      if (!canonical || !parent || canonical->parent_path() != *parent ||
          (default_game && *default_game == *canonical) || shared) {
        installation_log().error("Refusing to delete {}: it is not an installation folder",
                                 game_dir.string());
        throw InstallationError(fmt::format("{} is not an installation folder", game_dir.string()));
      }
      set_aside = new_removal_folder(game_dir);
      // Renaming before the record is erased means that a failure here can still be reported with
      // the installation intact.
      fs::rename(game_dir, *set_aside, ec);
      if (ec) {
        installation_log().error("Failed to remove game directory {}: {}", game_dir.string(),
                                 ec.message());
        throw InstallationError(fmt::format("{}: {}", game_dir.string(), ec.message()));
      }
    }
    removed = std::move(*it);
    list.erase(it);
    if (config_->current_installation == id) {
      // The first installation left becomes current, or the empty id when none is left; that empty
      // id is also what the event below then carries.
      config_->current_installation = list.empty() ? std::string() : list.front().id;
      new_current = config_->current_installation;
    }
    save_locked();
  }
  if (new_current) emit("installation:current", *new_current);
  if (set_aside) {
    std::error_code ec;
    // The record is already gone by now, so a failed delete is logged and not thrown.
    fs::remove_all(*set_aside, ec);
    if (ec) {
      installation_log().error("Failed to remove game directory {}: {}", set_aside->string(),
                               ec.message());
    }
  }
  // The callback gets the original path, not the one set aside; a folder renamed above is no
  // longer found there.
  if (context_.forget_removed) context_.forget_removed(removed, game_dir);
  return {removed.game_directory.has_value(), util::text::utf8_lossy(game_dir.native())};
}

}  // namespace fernwick::installations::registry
