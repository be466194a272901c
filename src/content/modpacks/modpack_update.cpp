/*
 * Moves an installation linked to a modpack to another version of the pack, or lays the same
 * version down again. plan_modpack_update downloads the target archive, compares it with the
 * present mods and leaves it staged. run_modpack_transaction reuses that archive when it is the
 * version wanted, takes a snapshot if snapshots are on, replaces the mods, and restores the
 * snapshot when the replacing fails. Both hold the installation's keyed lock throughout, since
 * they share its staging folder. prepare_mods_folder has to run before the download, and the names
 * it returns are disabled after it.
 */
#include "content/modpacks/modpack_update.h"

#include <chrono>
#include <map>
#include <set>

#include <fmt/format.h>

#include "content/modpacks/modpack_error.h"
#include "content/modpacks/modpack_log.h"
#include "content/modpacks/pack_paths.h"
#include "content/modpacks/pack_version.h"
#include "content/modpacks/staging.h"
#include "content/modpacks/unfinished_operations.h"
#include "core/keyed_lock.h"
#include "core/log.h"
#include "core/runtime.h"
#include "installations/content/registry_port.h"
#include "installations/registry/installation_dirs.h"
#include "platform/file_read.h"
#include "serde/enum.h"

namespace fernwick::content::modpacks {
namespace asio = boost::asio;
namespace fs = std::filesystem;
using installations::registry::Installation;
using installations::registry::LinkedModpack;

namespace {

std::uint64_t now_ms() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
  return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

// Adds up the regular files below a folder. A missing folder gives 0, an error while walking ends
// the count with the total so far, and a file whose size cannot be read is skipped, so the result
// is an estimate and never a failure.
std::uint64_t dir_size(const fs::path& folder) {
  std::uint64_t total = 0;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code size_error;
    if (it->is_regular_file(size_error)) {
      const auto size = it->file_size(size_error);
      if (!size_error) total += size;
    }
  }
  return total;
}

// Does nothing when the context has no progress callback. The installation id doubles as the
// progress id; installation_id itself is set only when with_installation is true.
void emit(const ModpackContext& context, const std::string& id, const std::string& name,
          const std::string& phase, bool with_installation) {
  if (!context.download.emit) return;
  context.download.emit({.id = id,
                         .name = name,
                         .phase = phase,
                         .installation_id = with_installation ? std::optional(id) : std::nullopt});
}

// The pack version, its archive (staged or fetched into the staging folder) and its files.
struct PreparedPack {
  ModpackMeta meta;
  fs::path archive;
  PackContents contents;
  std::vector<std::string> paths;  // every path the pack writes, relative to the game directory
};

// The target version and its archive: the staged one when allowed and it is that version,
// else downloaded into the staging folder.
asio::awaitable<void> fetch_pack_archive(PreparedPack& pack, const std::string& id,
                                         const LinkedModpack& link, const std::string& target,
                                         bool staged_only_if_same, cancellation::CancelToken cancel,
                                         const ModpackContext& context) {
  const auto staging = staging_dir(context.staging_root, id);
  std::optional<std::pair<ModpackMeta, fs::path>> staged;
  // Planning passes false and always downloads; the transaction passes true, so that an update
  // confirmed after a plan need not fetch the same archive twice. An archive staged for a version
  // other than the target is not used.
  if (staged_only_if_same) staged = load_staged_pack(staging, target);
  if (staged) {
    pack.meta = std::move(staged->first);
    pack.archive = std::move(staged->second);
    co_return;
  }
  std::error_code ec;
  fs::create_directories(staging, ec);
  if (ec) throw ModpackError(ec.message());
  pack.archive = staging / kStagedArchive;
  auto resolving = resolve_modpack_version({.source = link.source,
                                            .project_id = link.project_id,
                                            .version_id = target,
                                            .archive = pack.archive,
                                            .progress_id = id,
                                            .name = link.name,
                                            .cancel = std::move(cancel)},
                                           context.download);
  pack.meta = co_await std::move(resolving);
}

// The files of the fetched archive and every path the pack writes.
asio::awaitable<void> read_pack_files(PreparedPack& pack, const LinkedModpack& link) {
  auto listing = resolve_modpack_files(link.source, pack.archive);
  pack.contents = co_await std::move(listing);
  auto checking = run_blocking("apply_modpack_update", [&] {
    return check_override_paths(pack.archive, pack.contents.override_folders);
  });
  const auto overrides = co_await std::move(checking);
  // The generic form uses "/" on every platform, which the transaction's test for "saves/" relies
  // on. Pack files and override files go into one list, because both can overwrite what the game
  // directory holds.
  for (const auto& file : pack.contents.files) pack.paths.push_back(file.relative.generic_string());
  for (const auto& path : overrides) pack.paths.push_back(path.generic_string());
}

// Two lookups over the target's mod jars. For project A with a-2.jar at version v2,
// version_by_name maps a-2.jar to v2 and name_by_key maps id:A to a-2.jar, which tells what file
// replaces an older jar of the same project.
struct ModsTables {
  std::map<std::string, std::optional<std::string>> version_by_name;
  std::map<std::string, std::string> name_by_key;
};

ModsTables mods_tables(const std::vector<ResolvedPackFile>& target) {
  ModsTables tables;
  for (const auto& file : target) {
    if (!is_pack_mod_jar(file.path)) continue;
    const auto name = last_segment(file.path);
    tables.version_by_name[name] = file.version_id;
    tables.name_by_key[mod_key(file.project_id, name)] = name;
  }
  return tables;
}

// Removes the jar in both its enabled and its disabled form, so that no old copy is left beside
// the new one. A file that is not there is no error; any other failure throws and stops the
// update.
void remove_pack_mod_file(const fs::path& mods, const std::string& name) {
  for (const auto& candidate : {name, name + ".disabled"}) {
    std::error_code ec;
    fs::remove(mods / candidate, ec);
    if (ec && ec != std::errc::no_such_file_or_directory) {
      throw ModpackError(fmt::format("Failed to remove {}: {}", candidate, ec.message()));
    }
  }
}

// Moves the file into a backup folder named by the current time in milliseconds, keeping its name,
// as in .fernwick-user-backup/1000/a.jar. The backup lies inside the game directory, which lets a
// plain rename do the move. A failure throws before anything can be written over the file.
void move_user_file_aside(const fs::path& game_dir, const fs::path& mods, const std::string& name) {
  const auto backup = game_dir / ".fernwick-user-backup" / std::to_string(now_ms());
  std::error_code ec;
  fs::create_directories(backup, ec);
  if (ec) {
    throw ModpackError(fmt::format("Failed to prepare a backup for {}: {}", name, ec.message()));
  }
  fs::rename(mods / name, backup / name, ec);
  if (ec) throw ModpackError(fmt::format("Failed to move {} aside: {}", name, ec.message()));
}

// Carries a player's choice to disable a mod over to its new jar: a-2.jar becomes
// a-2.jar.disabled. It has to run after the download, and a name that is not in the folder is
// passed over.
void keep_mod_disabled(const fs::path& mods, const std::string& name) {
  if (!platform::is_there(mods / name)) return;
  std::error_code ec;
  fs::rename(mods / name, mods / (name + ".disabled"), ec);
  if (ec) throw ModpackError(fmt::format("Failed to keep {} disabled: {}", name, ec.message()));
}

std::string without_disabled(const std::string& name) {
  constexpr std::string_view kDisabled = ".disabled";
  return name.ends_with(kDisabled) ? name.substr(0, name.size() - kDisabled.size()) : name;
}

// Without a lock file nothing says which files the pack brought: a file goes only when the
// cache names its project among the new pack's mods; every other file is the player's until
// shown otherwise and is moved into the user backup, never deleted.
std::vector<std::string> prepare_inferred(const fs::path& game_dir, const ModsTables& tables) {
  const auto mods = game_dir / "mods";
  const auto cache = installations::content::read_mod_cache(mods);
  std::vector<std::string> keep_disabled;
  // The names are collected before any file is touched, because whether a directory iterator sees
  // files removed or added during the walk is unspecified.
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(mods, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code kind_error;
    if (it->is_regular_file(kind_error) || it->is_symlink(kind_error)) {
      names.push_back(it->path().filename().string());
    }
  }
  for (const auto& name : names) {
    const auto base = without_disabled(name);
    if (!base.ends_with(".jar")) continue;  // configuration and notes stay where they are
    // The cache is asked for the name as it stands on disk first, and then for the name without
    // ".disabled", so a disabled mod can still be matched to its project.
    const auto entry = cache.find(name) != cache.end() ? cache.find(name) : cache.find(base);
    std::optional<std::string> replacement;
    if (entry != cache.end() && entry->second.project_id && !entry->second.project_id->empty()) {
      const auto found = tables.name_by_key.find(mod_key(entry->second.project_id, base));
      if (found != tables.name_by_key.end()) replacement = found->second;
    }
    if (!replacement) {
      move_user_file_aside(game_dir, mods, name);
      continue;
    }
    // The new jar may have another name than the disabled one, so the replacement's name is kept.
    // With a-1.jar.disabled on disk and a-2.jar in the pack, a-2.jar is the one to disable later.
    if (name != base) keep_disabled.push_back(*replacement);
    remove_pack_mod_file(mods, base);
  }
  return keep_disabled;
}

}  // namespace

// Clears the way for the target's mods and returns the names of new jars to disable once they are
// downloaded. With a lock file, jars the pack brought are removed unless the target has the same
// name at the same version, and other files in the way are moved to the user backup. Jars in
// neither list are left alone. An inferred state goes to prepare_inferred instead.
std::vector<std::string> prepare_mods_folder(const fs::path& game_dir, const PackState& current,
                                             const std::vector<ResolvedPackFile>& target) {
  const auto mods = game_dir / "mods";
  const auto tables = mods_tables(target);
  if (current.inferred) return prepare_inferred(game_dir, tables);

  std::set<std::string> unchanged;
  std::vector<std::string> keep_disabled;
  for (const auto& file : current.files) {
    const auto name = last_segment(file.path);
    if (!is_pack_mod_jar(file.path)) continue;  // a lock file never names anything else to remove
    const auto same = tables.version_by_name.find(name);
    if (same != tables.version_by_name.end() && same->second == file.version_id) {
      unchanged.insert(name);
      continue;
    }
    // This has to be checked before remove_pack_mod_file, which deletes the ".disabled" copy too.
    // A mod the target no longer has finds no name here and is just removed.
    if (platform::is_there(mods / (name + ".disabled"))) {
      const auto found = tables.name_by_key.find(mod_key(file.project_id, name));
      if (found != tables.name_by_key.end()) keep_disabled.push_back(found->second);
    }
    remove_pack_mod_file(mods, name);
  }
  // Runs after the old pack jars are gone, so a file still sitting at a target name, and not
  // counted as unchanged, is one the lock file did not account for. It is moved aside before the
  // download can replace it.
  for (const auto& [name, version] : tables.version_by_name) {
    if (!unchanged.contains(name) && platform::is_there(mods / name)) {
      move_user_file_aside(game_dir, mods, name);
    }
  }
  return keep_disabled;
}

// The key holds the installation id, so operations on different installations do not wait for each
// other. The caller must keep the guard for as long as it works on the installation or its staging
// folder.
asio::awaitable<AsyncLock::Guard> lock_modpack_operations(std::string id) {
  auto locking = lock_keyed("modpack\n" + id);
  co_return co_await std::move(locking);
}

std::pair<Installation, LinkedModpack> linked_installation(
    installations::registry::InstallationService& service, std::string_view id) {
  if (!service.is_loaded()) throw ModpackError("Installations config not initialized");
  auto installation = service.find(id);
  if (!installation) throw ModpackError("Installation not found");
  if (!installation->linked_modpack) throw ModpackError("Installation is not linked to a modpack");
  // The link is copied before the installation is moved into the result, so the returned record
  // still holds its own.
  auto link = *installation->linked_modpack;
  return {std::move(*installation), std::move(link)};
}

// Clears the link in the installation's record and touches no files: the mods and the lock file
// stay in the game directory. After this, linked_installation refuses the installation.
void unlink_modpack_impl(installations::registry::InstallationService& service,
                         std::string_view id) {
  if (!service.is_loaded()) throw ModpackError("Installations config not initialized");
  service.modify(id, [](Installation& installation) { installation.linked_modpack.reset(); });
}

namespace {

// The linked installation an operation works on, its game directory and the target version
// (the linked one when none is asked for).
struct LinkedTarget {
  Installation installation;
  LinkedModpack link;
  fs::path game_dir;
  std::string target;
};

// Gathers what planning and updating both need. An asked-for version wins; without one the target
// is the linked version, which makes the operation a reinstall.
LinkedTarget linked_target(const std::string& id, const std::optional<std::string>& version_id,
                           const ModpackContext& context) {
  auto& service = *context.installations;
  auto [installation, link] = linked_installation(service, id);
  auto game_dir = installations::registry::installation_game_dir(installation, service.context());
  auto target = version_id.value_or(link.version_id);
  return {std::move(installation), std::move(link), std::move(game_dir), std::move(target)};
}

}  // namespace

// Changes nothing in the game directory: it downloads the target archive, reads the pack's files
// and compares them with the current mods. The cancel token is asked for only after the lock is
// held, so waiting for another operation comes before it.
asio::awaitable<ModpackUpdatePlan> plan_modpack_update(std::string id,
                                                       std::optional<std::string> version_id,
                                                       CancelOnceLocked cancel_once_locked,
                                                       ModpackContext context) {
  auto locking = lock_modpack_operations(id);
  const auto guard = co_await std::move(locking);
  const auto [installation, link, game_dir, target] = linked_target(id, version_id, context);
  const auto staging = staging_dir(context.staging_root, id);
  std::error_code ignored;
  // Clears what an earlier plan staged, so that an old archive cannot be taken for the one this
  // plan is about to describe.
  fs::remove_all(staging, ignored);

  PreparedPack pack;
  std::optional<std::string> failure;
  try {
    auto fetching =
        fetch_pack_archive(pack, id, link, target, false, cancel_once_locked(), context);
    co_await std::move(fetching);
  } catch (const std::exception& e) {
    failure = e.what();
  }
  // Sent for success and failure alike, before the error is thrown, so the page's progress ends
  // with the download.
  emit(context, id, link.name, "done", false);
  if (failure) {
    fs::remove_all(staging, ignored);
    throw ModpackError(*failure);
  }
  // A failure from here on keeps the downloaded archive in the staging folder.
  auto reading = read_pack_files(pack, link);
  co_await std::move(reading);
  auto planning = run_blocking("plan_modpack_update", [&] {
    // Records the version beside the archive; load_staged_pack can then hand both to
    // run_modpack_transaction.
    write_staged_pack(staging, pack.meta);
    const auto state = read_modpack_state(game_dir);
    const auto cache = installations::content::read_mod_cache(game_dir / "mods");
    auto diff = plan_file_diff(state.files, pack.contents.files, cache);
    ModpackUpdatePlan plan{.installation_id = id,
                           .modpack_name = link.name,
                           .source = link.source,
                           .current_version_id = link.version_id,
                           .current_version_number = link.version_number,
                           .target_version_id = pack.meta.version_id,
                           .target_version_number = pack.meta.version_number,
                           .current_mc_version = installation.version,
                           .target_mc_version = pack.meta.mc_version,
                           .current_loader = loader_kind_name(installation.modloader),
                           .target_loader = loader_kind_name(pack.meta.modloader),
                           .current_mod_count = state.files.size(),
                           .added = std::move(diff.added),
                           .updated = std::move(diff.updated),
                           .removed = std::move(diff.removed),
                           .saves_size_bytes = dir_size(game_dir / "saves"),
                           .inferred_current_state = state.inferred};
    for (const auto& file : pack.contents.files) {
      if (is_pack_mod_jar(file.path)) ++plan.target_mod_count;
    }
    return plan;
  });
  co_return co_await std::move(planning);
}

void restore_before_update(const ModpackContext& context, const UpdateUnderWay& update) {
  const auto port = installations::content::registry_installations(*context.installations);
  std::vector<fs::path> others;
  for (const auto& place : port->list().value_or(std::vector<store::InstallationPlace>{})) {
    if (place.id != update.installation_id) others.push_back(place.game_dir);
  }
  context.snapshots->restore_files(update.installation_id, update.game_dir, update.snapshot_id,
                                   others, [&](const store::Snapshot& manifest) {
                                     port->apply_snapshot(update.installation_id, manifest);
                                   });
  // What the failed update moved aside is back in mods now.
  std::error_code ignored;
  // A backup folder that was there before the update holds files from earlier runs and must
  // survive the rollback, so only one that this update created is deleted.
  if (!update.had_user_backup) fs::remove_all(update.game_dir / ".fernwick-user-backup", ignored);
}

// The archive is fetched and read before the snapshot is taken, and the mods are touched only
// after that, so a failed download of the archive leaves the game directory as it was. From
// prepare_mods_folder on, a failure is caught and leads to the rollback.
asio::awaitable<InstalledModpack> run_modpack_transaction(std::string id,
                                                          std::optional<std::string> version_id,
                                                          bool backup_saves,
                                                          CancelOnceLocked cancel_once_locked,
                                                          ModpackContext context) {
  auto locking = lock_modpack_operations(id);
  const auto guard = co_await std::move(locking);
  const auto cancel = cancel_once_locked();
  auto& service = *context.installations;
  const auto [installation, link, game_dir, target] = linked_target(id, version_id, context);
  // With v3 linked, a target of v3 is a reinstall and v4 an update; the kind is stored as the
  // snapshot's reason.
  const std::string kind = target == link.version_id ? "modpack_reinstall" : "modpack_update";
  const auto label = link.version_number.value_or(link.version_id);
  emit(context, id, link.name, "backing_up", true);

  PreparedPack pack;
  auto fetching = fetch_pack_archive(pack, id, link, target, true, cancel, context);
  co_await std::move(fetching);
  auto reading = read_pack_files(pack, link);
  co_await std::move(reading);

  std::optional<store::Snapshot> snapshot;
  // Snapshots need both the store and a setting callback that returns true. Without them the
  // update still runs, but there is nothing to roll back to.
  if (context.snapshots && context.create_snapshots && context.create_snapshots()) {
    // A pack that writes into saves must have the worlds in its snapshot, or a failed update
    // could not put them back.
    bool touches_saves = backup_saves;
    for (const auto& path : pack.paths)
      touches_saves |= path == "saves" || path.starts_with("saves/");
    auto taking = run_blocking("apply_modpack_update", [&] {
      return context.snapshots->take({.installation_id = id,
                                      .game_dir = game_dir,
                                      .version = installation.version,
                                      .version_type = installation.version_type,
                                      .modloader = installation.modloader,
                                      .linked_modpack = link,
                                      .reason = kind,
                                      .label = label,
                                      .include_saves = touches_saves,
                                      .extra_paths = pack.paths});
    });
    snapshot = co_await std::move(taking);
  }
  std::error_code ignored;
  // Has to be read before prepare_mods_folder, which may create this folder itself;
  // restore_before_update depends on the answer.
  const bool had_backup = fs::exists(game_dir / ".fernwick-user-backup", ignored);
  if (snapshot) {
    // A launcher killed from here on leaves the mark, and its next start restores the snapshot.
    auto marking = run_blocking("apply_modpack_update", [&] {
      mark_update_under_way({.installation_id = id,
                             .game_dir = game_dir,
                             .snapshot_id = snapshot->id,
                             .had_user_backup = had_backup});
    });
    co_await std::move(marking);
  }

  std::optional<Installation> updated;
  std::vector<SkippedPackFile> skipped;
  std::optional<std::string> failure;
  try {
    // The current state is read here, while the old lock file is still in place. Once
    // write_modpack_lock has run, the list of what the previous version brought is gone.
    auto readying = run_blocking("apply_modpack_update", [&] {
      return prepare_mods_folder(game_dir, read_modpack_state(game_dir), pack.contents.files);
    });
    const auto keep_disabled = co_await std::move(readying);
    auto downloading = download_modpack_files({.archive = pack.archive,
                                               .files = pack.contents.files,
                                               .override_folders = pack.contents.override_folders,
                                               .game_dir = game_dir,
                                               .progress_id = id,
                                               .installation_id = id,
                                               .name = link.name,
                                               .cancel = cancel,
                                               .limits = context.limits,
                                               .concurrency = context.concurrency},
                                              context.download);
    skipped = co_await std::move(downloading);
    // The order counts: jars can be disabled only once they are downloaded, and the mark is
    // cleared last, when the lock file and the installation record are done. An exception before
    // that leaves the mark set for the rollback to deal with.
    auto finishing = run_blocking("apply_modpack_update", [&] {
      for (const auto& name : keep_disabled) keep_mod_disabled(game_dir / "mods", name);
      write_modpack_lock(game_dir, pack.meta.version_id, pack.meta.version_number,
                         pack.contents.files);
      auto record = service.update_for_modpack(id, pack.meta.mc_version, pack.meta.version_id,
                                               pack.meta.version_number, pack.meta.modloader);
      mark_update_finished(game_dir);
      return record;
    });
    updated = co_await std::move(finishing);
  } catch (const std::exception& e) {
    // C++ does not allow co_await inside a catch handler, so the message is carried out of it and
    // the rollback is awaited further down.
    failure = e.what();
  }

  if (!failure) {
    emit(context, id, link.name, "done", false);
    // Only success clears the staging folder here; after a failure it is left alone, so an archive
    // staged by a plan is still there for another try.
    fs::remove_all(staging_dir(context.staging_root, id), ignored);
    if (snapshot) {
      auto recording = run_blocking("apply_modpack_update", [&] {
        context.snapshots->record_pending(
            {.installation_id = id,
             .installation_name = updated->name,
             .snapshot_id = snapshot->id,
             .modpack_name = link.name,
             .from_version = label,
             .to_version = pack.meta.version_number.value_or(pack.meta.version_id),
             .applied_at = snapshot->created_at});
        context.snapshots->prune(id);
      });
      // The update is already complete at this point, so a failure to record the rollback is
      // logged and the result is returned all the same.
      try {
        co_await std::move(recording);
      } catch (const std::exception& e) {
        modpack_log().warn("Failed to record the pending rollback of {}: {}", id, e.what());
      }
    }
    co_return InstalledModpack{std::move(*updated), std::move(skipped)};
  }

  // Without a snapshot, whatever was changed before the failure stays as it is, and the message
  // goes out without the "modpack.update." prefix.
  if (!snapshot) {
    emit(context, id, link.name, "done", false);
    throw ModpackError(*failure);
  }
  emit(context, id, link.name, "rolling_back", true);
  bool restored = false;
  try {
    auto restoring = run_blocking("apply_modpack_update", [&] {
      restore_before_update(context, {.installation_id = id,
                                      .game_dir = game_dir,
                                      .snapshot_id = snapshot->id,
                                      .had_user_backup = had_backup});
    });
    co_await std::move(restoring);
    // Set before the mark is cleared, so an error from mark_update_finished alone still reports a
    // completed rollback. If the restore itself throws, the mark is not cleared and the next start
    // can try again.
    restored = true;
    mark_update_finished(game_dir);
  } catch (const std::exception& e) {
    modpack_log().error("Modpack rollback failed for {}: {}", id, e.what());
  }
  emit(context, id, link.name, "done", false);
  // The part before "|" is the outcome and the rest is the first error, as in
  // "modpack.update.rolledBack|Failed to remove a.jar: ...". A rollback error goes only to the
  // log.
  throw ModpackError(
      fmt::format("modpack.update.{}|{}", restored ? "rolledBack" : "rollbackFailed", *failure));
}

}  // namespace fernwick::content::modpacks
