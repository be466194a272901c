#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "cancellation/cancellation_registry.h"
#include "content/modpacks/modpack_context.h"
#include "content/modpacks/modpack_install.h"
#include "content/modpacks/modpack_state.h"
#include "core/async_lock.h"
#include "installations/registry/installation.h"
#include "serde/record.h"

namespace fernwick::content::modpacks {

/// What an update to another pack version would change, for the page to confirm.
struct ModpackUpdatePlan {
  std::string installation_id;
  std::string modpack_name;
  std::string source;
  std::string current_version_id;
  std::optional<std::string> current_version_number;
  std::string target_version_id;
  std::optional<std::string> target_version_number;
  std::string current_mc_version;
  std::string target_mc_version;
  std::optional<std::string> current_loader;
  std::optional<std::string> target_loader;
  std::uint64_t current_mod_count = 0;
  std::uint64_t target_mod_count = 0;
  std::vector<ModpackFileChange> added;
  std::vector<ModpackFileChange> updated;
  std::vector<ModpackFileChange> removed;
  std::uint64_t saves_size_bytes = 0;
  bool inferred_current_state = false;
};

}  // namespace fernwick::content::modpacks

template <>
struct fernwick::serde::Record<fernwick::content::modpacks::ModpackUpdatePlan> {
  using T = fernwick::content::modpacks::ModpackUpdatePlan;
  static constexpr std::string_view name = "ModpackUpdatePlan";
  static constexpr auto fields =
      std::tuple{field("installation_id", &T::installation_id),
                 field("modpack_name", &T::modpack_name),
                 field("source", &T::source),
                 field("current_version_id", &T::current_version_id),
                 field("current_version_number", &T::current_version_number),
                 field("target_version_id", &T::target_version_id),
                 field("target_version_number", &T::target_version_number),
                 field("current_mc_version", &T::current_mc_version),
                 field("target_mc_version", &T::target_mc_version),
                 field("current_loader", &T::current_loader),
                 field("target_loader", &T::target_loader),
                 field("current_mod_count", &T::current_mod_count),
                 field("target_mod_count", &T::target_mod_count),
                 field("added", &T::added),
                 field("updated", &T::updated),
                 field("removed", &T::removed),
                 field("saves_size_bytes", &T::saves_size_bytes),
                 field("inferred_current_state", &T::inferred_current_state)};
};

namespace fernwick::content::modpacks {

/// An update under way: what a failed or cut-off one is rolled back with.
struct UpdateUnderWay {
  std::string installation_id;
  std::filesystem::path game_dir;
  std::string snapshot_id;       ///< taken before the update changed anything
  bool had_user_backup = false;  ///< `.fernwick-user-backup` was there before the update
};

/// Puts the game folder and the installation's record back as the snapshot has them, and
/// removes the user-file backup the update made. Blocking; throws when the restore fails.
void restore_before_update(const ModpackContext& context, const UpdateUnderWay& update);

/// The lock that keeps the plans and transactions of one installation apart.
boost::asio::awaitable<AsyncLock::Guard> lock_modpack_operations(std::string id);

/// The installation and its linked pack. Throws "Installations config not initialized",
/// "Installation not found", "Installation is not linked to a modpack".
std::pair<installations::registry::Installation, installations::registry::LinkedModpack>
linked_installation(installations::registry::InstallationService& service, std::string_view id);

/// Gives an operation its cancellation token once it holds the installation's lock: the
/// commands register the token then, so that a cancel reaches the operation that runs, never
/// one still waiting for the lock.
using CancelOnceLocked = std::function<cancellation::CancelToken()>;

/// The cancellation of one command's operation, registered under the operation's id when the
/// operation asks for it (once it holds its lock) and unregistered when this goes.
class LateCancelRegistration {
 public:
  explicit LateCancelRegistration(std::string operation_id) : id_(std::move(operation_id)) {}
  LateCancelRegistration(const LateCancelRegistration&) = delete;
  LateCancelRegistration& operator=(const LateCancelRegistration&) = delete;

  /// What the operation calls once it holds its lock; this must outlive the operation.
  CancelOnceLocked once_locked() {
    return [this] { return registration_.emplace(id_).token(); };
  }

 private:
  std::string id_;
  std::optional<cancellation::CancelRegistration> registration_;
};

/// Stages the target version (the linked one when none is given) and compares its mods with the
/// installation's. Changes nothing in the installation. Sends "done" once the version is
/// resolved and its archive downloaded (the token stops that download); a failure of the file
/// resolution after it keeps the archive in the staging folder, without `staged.json`.
boost::asio::awaitable<ModpackUpdatePlan> plan_modpack_update(std::string id,
                                                              std::optional<std::string> version_id,
                                                              CancelOnceLocked cancel_once_locked,
                                                              ModpackContext context);

/// Moves a linked installation to another pack version (or puts the same one in place again)
/// as one transaction: snapshot, mods folder readied (the player's own files moved to
/// `.fernwick-user-backup/<ms>/`, disabled mods kept disabled), the pack laid down, lock file and
/// record updated. A failure after the snapshot restores it and answers
/// "modpack.update.rolledBack|{}" or "modpack.update.rollbackFailed|{}" (then logging
/// "Modpack rollback failed for {}: {}").
boost::asio::awaitable<InstalledModpack> run_modpack_transaction(
    std::string id, std::optional<std::string> version_id, bool backup_saves,
    CancelOnceLocked cancel_once_locked, ModpackContext context);

/// Drops the installation's link to its pack (the lock file stays). Throws "Installations
/// config not initialized", "Installation not found" or the save's failure.
void unlink_modpack_impl(installations::registry::InstallationService& service,
                         std::string_view id);

/// Readies the mods folder for the pack's files; answers the new names to keep disabled.
/// Never deletes a file the pack does not replace: such files are moved into the user backup.
/// Blocking. Throws ModpackError.
std::vector<std::string> prepare_mods_folder(const std::filesystem::path& game_dir,
                                             const PackState& current,
                                             const std::vector<ResolvedPackFile>& target);

}  // namespace fernwick::content::modpacks
