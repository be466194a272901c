/*
 * Answers the page's snapshot, rollback and content-store commands. A handler takes its arguments
 * by value, wraps the slow file work in a run_blocking task, and suspends until that task ends, so
 * an exception from the work surfaces at the co_await. Installations are looked up through
 * installations_port(), while the work itself goes to snapshots() or content_stores(). Some
 * queries turn a failed task into an empty answer, but the commands that delete, restore or sweep
 * let the exception reach the caller. store_commands() at the end binds the command names to the
 * handlers.
 */
#include "store/store_commands.h"

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "cancellation/cancellation_registry.h"
#include "command/frame.h"
#include "store/content_stores.h"
#include "store/installations_port.h"
#include "store/snapshots.h"
#include "store/tree_files.h"
#include "core/runtime.h"

namespace fernwick::store {

struct InstallationArgs {
  std::string id;
};

struct SnapshotArgs {
  std::string id;
  std::string snapshot_id;
};

/// The answer of get_legacy_store_info.
struct LegacyStoreInfo {
  std::string path;
  std::uint64_t bytes = 0;
};

}  // namespace fernwick::store

template <>
struct fernwick::serde::Record<fernwick::store::InstallationArgs> {
  static constexpr std::string_view name = "InstallationArgs";
  static constexpr auto fields =
      std::tuple{field("id", &fernwick::store::InstallationArgs::id)};
};

template <>
struct fernwick::serde::Record<fernwick::store::SnapshotArgs> {
  using T = fernwick::store::SnapshotArgs;
  static constexpr std::string_view name = "SnapshotArgs";
  // The JSON key is "snapshotId" although the member is snapshot_id; the key is what callers send,
  // so it has to stay the same when the member is renamed.
  static constexpr auto fields =
      std::tuple{field("id", &T::id), field("snapshotId", &T::snapshot_id)};
};

template <>
struct fernwick::serde::Record<fernwick::store::LegacyStoreInfo> {
  using T = fernwick::store::LegacyStoreInfo;
  static constexpr std::string_view name = "LegacyStoreInfo";
  static constexpr auto fields = std::tuple{field("path", &T::path), field("bytes", &T::bytes)};
};

namespace fernwick::store {
namespace {

namespace asio = boost::asio;
namespace fs = std::filesystem;

// Every blocking task is built apart from its co_await: g++ 12 destroys the temporaries of an
// awaited expression twice, and these lambdas own strings.

asio::awaitable<std::vector<ListedSnapshot>> list_installation_snapshots(InstallationArgs args) {
  // The try spans the co_await because that is where a failure of the task is rethrown. The caller
  // then sees an empty list, the same answer as for an installation without snapshots.
  try {
    auto task = run_blocking("list_installation_snapshots",
                             [id = args.id] { return snapshots().list(id); });
    co_return co_await std::move(task);
  } catch (const std::exception&) {
    co_return std::vector<ListedSnapshot>{};
  }
}

asio::awaitable<void> delete_installation_snapshot(SnapshotArgs args) {
  // Checked before the task is built, so a refused id throws without any removal having been
  // started.
  require_plain_snapshot_id(args.snapshot_id);
  auto task = run_blocking("delete_installation_snapshot",
                           [args] { snapshots().remove(args.id, args.snapshot_id); });
  co_await std::move(task);
}

asio::awaitable<serde::RawJson> restore_installation_snapshot(SnapshotArgs args) {
  require_plain_snapshot_id(args.snapshot_id);
  const auto port = installations_port();
  // An absent list is treated below as no other installations, whereas an absent `place` ends the
  // command before any file is touched.
  const auto all = port->list();
  const auto place = port->find(args.id);
  if (!place) throw Error("Installation not found");
  std::vector<fs::path> others;
  for (const auto& other : all.value_or(std::vector<InstallationPlace>{})) {
    // With installations a, b and c and a restore of b, `others` receives the game folders of a
    // and c.
    if (other.id != args.id) others.push_back(other.game_dir);
  }
  // Filled in by the callback that restore_files receives. The lambdas may capture by reference
  // because these locals live in the coroutine frame, which stays in place while the coroutine is
  // suspended.
  serde::RawJson installation;
  auto restore = run_blocking("restore_installation_snapshot", [&] {
    snapshots().restore_files(
        args.id, place->game_dir, args.snapshot_id, others,
        [&](const Snapshot& manifest) { installation = port->apply_snapshot(args.id, manifest); });
  });
  co_await std::move(restore);
  // Comes strictly after the restore: if that throws at its co_await, this step is skipped and the
  // pending rollback is not cleared.
  auto clear = run_blocking("clear_pending_rollback", [&] { snapshots().clear_pending(args.id); });
  co_await std::move(clear);
  co_return installation;
}

asio::awaitable<std::uint64_t> installation_saves_size(InstallationArgs args) {
  const auto place = installations_port()->find(args.id);
  // An unknown installation counts as size 0, not as an error. The lookup stands outside the try,
  // so only failures while measuring are turned into 0.
  if (!place) co_return 0;
  try {
    auto task = run_blocking("installation_saves_size",
                             [dir = place->game_dir / "saves"] { return dir_size(dir); });
    co_return co_await std::move(task);
  } catch (const std::exception&) {
    co_return 0;
  }
}

asio::awaitable<std::vector<PendingRollback>> pending_modpack_rollbacks() {
  const auto places = installations_port()->list();
  if (!places) co_return std::vector<PendingRollback>{};
  // The ids are collected before the task starts, and the task reads them by reference from this
  // frame.
  std::vector<std::string> ids;
  for (const auto& place : *places) ids.push_back(place.id);
  try {
    auto task = run_blocking("pending_modpack_rollbacks",
                             [&] { return snapshots().pending_rollbacks(ids); });
    co_return co_await std::move(task);
  } catch (const std::exception&) {
    co_return std::vector<PendingRollback>{};
  }
}

asio::awaitable<void> dismiss_modpack_rollback(InstallationArgs args) {
  // Both calls share one task to fix their order: prune runs after the pending rollback has been
  // cleared, and not at all when clearing throws.
  auto task = run_blocking("dismiss_modpack_rollback", [id = args.id] {
    snapshots().clear_pending(id);
    snapshots().prune(id);
  });
  co_await std::move(task);
}

asio::awaitable<PruneReport> sweep_resource_store() {
  // Sampled once before the task is built and passed by value, so the sweep works with this answer
  // even if operations begin or end in the meantime.
  const bool active = cancellation::has_active_operations();
  auto task = run_blocking("sweep_resource_store",
                           [active] { return content_stores().sweep_every_store(active); });
  co_return co_await std::move(task);
}

asio::awaitable<void> delete_legacy_store() {
  auto task = run_blocking("delete_legacy_store", [] {
    const auto legacy = content_stores().legacy_root();
    std::error_code ec;
    // symlink_status does not follow links, so a dangling link at this path still counts as
    // present and can be deleted. A missing path is reported with the system's own text for that
    // error.
    if (!fs::exists(fs::symlink_status(legacy, ec))) {
      throw Error(std::make_error_code(std::errc::no_such_file_or_directory).message());
    }
    // remove_all deletes a symbolic link itself and leaves its target alone. The error code form
    // is used so that the message can be passed on as an Error without the path details of a
    // filesystem exception.
    fs::remove_all(legacy, ec);
    if (ec) throw Error(ec.message());
  });
  co_await std::move(task);
}

asio::awaitable<StoreStats> get_resource_store_stats() {
  // No catch here, unlike the legacy query below: a failure to gather the statistics is reported
  // to the caller.
  auto task = run_blocking("get_resource_store_stats", [] { return content_stores().stats(); });
  co_return co_await std::move(task);
}

asio::awaitable<std::optional<LegacyStoreInfo>> get_legacy_store_info() {
  try {
    auto task = run_blocking("get_legacy_store_info", []() -> std::optional<LegacyStoreInfo> {
      const auto legacy = content_stores().legacy_root();
      std::error_code ec;
      // Missing paths and plain files both answer nothing. is_directory follows links, so a link
      // to a folder is measured as well.
      if (!fs::is_directory(legacy, ec)) return std::nullopt;
      return LegacyStoreInfo{legacy.string(), dir_size(legacy)};
    });
    co_return co_await std::move(task);
  } catch (const std::exception&) {
    // A failure while measuring looks the same to the caller as having no legacy store.
    co_return std::nullopt;
  }
}

}  // namespace

command::CommandTable store_commands() {
  return {
      command::task_command("list_installation_snapshots", &list_installation_snapshots),
      command::task_command("delete_installation_snapshot", &delete_installation_snapshot),
      command::task_command("restore_installation_snapshot", &restore_installation_snapshot),
      command::task_command("installation_saves_size", &installation_saves_size),
      command::task_command("pending_modpack_rollbacks", &pending_modpack_rollbacks),
      command::task_command("dismiss_modpack_rollback", &dismiss_modpack_rollback),
      command::task_command("sweep_resource_store", &sweep_resource_store),
      command::task_command("delete_legacy_store", &delete_legacy_store),
      command::task_command("get_resource_store_stats", &get_resource_store_stats),
      command::task_command("get_legacy_store_info", &get_legacy_store_info),
  };
}

}  // namespace fernwick::store
