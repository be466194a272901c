// Restoring the files of an installation from one of its snapshots, journaled so that a restore
// cut short is undone or finished at the next start.
#include <fstream>
#include <sstream>
#include <variant>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "core/log.h"
#include "serde/json.h"
#include "store/file_facts.h"
#include "store/restore_journal.h"
#include "store/snapshot_log.h"
#include "store/snapshot_paths.h"
#include "store/snapshots.h"
#include "store/store_error.h"
#include "store/tree_files.h"
#include "util/file/path_lock.h"
#include "util/text/utf8.h"

namespace fernwick::store {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view kSaves = "saves";

struct OwnStore {};
struct SnapshotCopy {};
struct CurrentFile {};
struct External {
  fs::path path;
};
using ModSource = std::variant<OwnStore, SnapshotCopy, CurrentFile, External>;

struct ResolvedMod {
  ManifestEntry entry;
  ModSource source;
};

std::string read_manifest_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw StoreError(
        fmt::format("Snapshot manifest unreadable: {}",
                    std::make_error_code(std::errc::no_such_file_or_directory).message()));
  }
  std::ostringstream text;
  text << in.rdbuf();
  auto bytes = std::move(text).str();
  if (in.bad() || !util::text::is_valid_utf8(bytes)) {
    throw StoreError("Snapshot manifest unreadable: stream did not contain valid UTF-8");
  }
  return bytes;
}

/// A manifest comes from disk and may have been edited by anyone: every name and path in it
/// must stay inside the folders it is joined to, and every stored hash must be a blob name.
void check_manifest(const Snapshot& manifest, const std::string& installation_id,
                    const std::string& snapshot_id) {
  const auto invalid = [](const std::string& why) {
    throw StoreError(fmt::format("Snapshot manifest invalid: {}", why));
  };
  if (manifest.id != snapshot_id || manifest.installation_id != installation_id) {
    invalid(fmt::format("it describes snapshot {} of installation {}", manifest.id,
                        manifest.installation_id));
  }
  for (const auto& name : manifest.captured) {
    if (!is_plain_name(name)) invalid(fmt::format("captured name {} is not a plain name", name));
  }
  for (const auto& entry : manifest.mod_manifest) {
    if (!is_plain_relative_path(entry.path)) {
      invalid(fmt::format("mod path {} leaves the mods folder", entry.path));
    }
    if (entry.stored && !is_sha1_text(entry.sha1)) {
      invalid(fmt::format("mod {} has no valid SHA-1", entry.path));
    }
  }
}

Snapshot read_manifest(const fs::path& snapshot_dir, const std::string& installation_id,
                       const std::string& snapshot_id) {
  const auto text = read_manifest_text(snapshot_dir / "manifest.json");
  Snapshot manifest;
  try {
    manifest = serde::from_json<Snapshot>(text);
  } catch (const serde::Error& e) {
    throw StoreError(fmt::format("Snapshot manifest invalid: {}", e.what()));
  }
  check_manifest(manifest, installation_id, snapshot_id);
  return manifest;
}

/// Whether `path` is a file whose content has the SHA-1 `sha1`.
bool holds(const fs::path& path, const std::string& sha1) {
  std::error_code ec;
  return fs::is_regular_file(path, ec) && sha1_of_file(path) == sha1;
}

std::vector<ResolvedMod> resolve_mod_sources(const std::vector<ManifestEntry>& entries,
                                             const fs::path& snapshot_mods,
                                             const fs::path& current_mods,
                                             const std::vector<fs::path>& other_mods, Store* store,
                                             ContentStores& stores) {
  std::vector<ResolvedMod> resolved;
  for (const auto& entry : entries) {
    std::optional<ModSource> source;
    if (!entry.stored) {
      std::error_code ec;
      if (fs::is_regular_file(snapshot_mods / entry.path, ec)) source = SnapshotCopy{};
    } else {
      // Blobs are checked against their name before they are used: a damaged blob is no source.
      if (store && holds(store->blob_path(Domain::kMods, entry.sha1), entry.sha1)) {
        source = OwnStore{};
      } else if (auto blob = stores.find_blob_in_any_store(Domain::kMods, entry.sha1);
                 blob && holds(*blob, entry.sha1)) {
        source = External{*blob};
      } else if (holds(current_mods / entry.path, entry.sha1)) {
        source = CurrentFile{};
      } else {
        for (const auto& other : other_mods) {
          if (holds(other / entry.path, entry.sha1)) {
            source = External{other / entry.path};
            break;
          }
        }
      }
    }
    if (!source) {
      throw StoreError(fmt::format("No source holds mods/{} ({})", entry.path, entry.sha1));
    }
    resolved.push_back({entry, std::move(*source)});
  }
  return resolved;
}

void place_mod(const ResolvedMod& mod, const fs::path& target, const fs::path& snapshot_mods,
               const fs::path& aside_mods, Store* store) {
  std::error_code ec;
  fs::create_directories(target.parent_path(), ec);
  if (ec) throw StoreError(ec.message());
  if (std::holds_alternative<OwnStore>(mod.source)) {
    store->place_blob(Domain::kMods, mod.entry.sha1, target);
  } else if (std::holds_alternative<SnapshotCopy>(mod.source)) {
    copy_tree(snapshot_mods / mod.entry.path, target);
  } else if (std::holds_alternative<CurrentFile>(mod.source)) {
    copy_tree(aside_mods / mod.entry.path, target);
  } else {
    const auto& path = std::get<External>(mod.source).path;
    if (store) {
      if (store->take_copy(Domain::kMods, path) != mod.entry.sha1) {
        throw StoreError(fmt::format("{} changed since it was checked", path.string()));
      }
      store->place_blob(Domain::kMods, mod.entry.sha1, target);
    } else {
      copy_tree(path, target);
    }
  }
}

/// One restore of a game directory, journaled: every target is entered in the journal before
/// it is touched, so a restore cut short at any instant is undone, or finished, from it.
class RestoreRun {
 public:
  RestoreRun(fs::path journal_file, fs::path game_dir, RestoreJournal journal)
      : file_(std::move(journal_file)),
        game_dir_(std::move(game_dir)),
        journal_(std::move(journal)) {}

  /// Moves the target `name` aside (when it is there) and answers where to.
  std::optional<fs::path> set_aside(const std::string& name) {
    const auto target = game_dir_ / name;
    const auto aside = set_aside_path(target);
    if (exists(aside)) {
      // Worlds were never set aside by earlier versions: this one is the player's own.
      if (!is_plain_name(name)) {
        throw StoreError(fmt::format("{} is in the way of the restore", aside.string()));
      }
      // A set-aside copy no journal knows of is what an interrupted restore of an earlier
      // version left: the data that was there before it. It goes back before anything else.
      snapshot_log().warn("Putting back {} left by an interrupted restore", aside.string());
      put_back(target, aside);
    }
    const bool there = exists(target);
    journal_.targets.push_back({name, there});
    write_restore_journal(file_, journal_);
    if (!there) return std::nullopt;
    std::error_code ec;
    fs::rename(target, aside, ec);
    if (ec) throw StoreError(ec.message());
    return aside;
  }

  /// Puts every target back as it was and forgets the journal.
  void undo() {
    undo_restore_targets(journal_, game_dir_);
    remove_journal();
  }

  /// Every target is in place: from now on the restore is finished, never undone.
  void mark_placed() {
    journal_.placed = true;
    write_restore_journal(file_, journal_);
  }

  const RestoreJournal& journal() const { return journal_; }
  void remove_journal() const {
    std::error_code ec;
    fs::remove(file_, ec);
  }

 private:
  static bool exists(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
  }

  fs::path file_;
  fs::path game_dir_;
  RestoreJournal journal_;
};

/// The worlds the snapshot holds, each checked to be one the journal can name.
std::vector<fs::path> worlds_to_restore(const fs::path& files) {
  auto worlds = snapshot_worlds(files);
  for (const auto& world : worlds) {
    if (!util::text::is_valid_utf8(world.string())) {
      throw StoreError(fmt::format("Snapshot world {} has a name that is not UTF-8",
                                   util::text::utf8_lossy(world.string())));
    }
  }
  return worlds;
}

/// Puts back each world the snapshot holds, as it was; every other entry of saves (a world made
/// since, a link) stays as it is, and a snapshot without worlds leaves saves alone.
void restore_worlds(RestoreRun& run, const std::vector<fs::path>& worlds, const fs::path& from,
                    const fs::path& saves) {
  if (worlds.empty()) return;
  std::error_code ec;
  fs::create_directories(saves, ec);
  if (ec) throw StoreError(ec.message());
  for (const auto& world : worlds) {
    run.set_aside(world_target(world.string()));
    copy_tree(from / world, saves / world);
  }
}

void restore_snapshot_mods(RestoreRun& run, const fs::path& mods, const fs::path& snapshot_mods,
                           const std::vector<ResolvedMod>& resolved, Store* store) {
  const auto aside = run.set_aside("mods");
  std::error_code ec;
  fs::create_directories(mods, ec);
  if (ec) throw StoreError(ec.message());
  for (const auto& mod : resolved) {
    try {
      place_mod(mod, mods / mod.entry.path, snapshot_mods, aside.value_or(fs::path()), store);
    } catch (const Error& e) {
      throw StoreError(fmt::format("Failed to restore mods/{}: {}", mod.entry.path, e.what()));
    }
  }
}

/// The last steps of a restore whose targets are all in place: the set-aside copies go, the
/// modpack lock file follows the snapshot, and the installation's record is written.
void finish_placed(const RestoreJournal& journal, const fs::path& game_dir, const fs::path& files,
                   const std::optional<Snapshot>& manifest, const RecordStep& record) {
  discard_set_aside(journal, game_dir);
  std::error_code ec;
  if (fs::is_regular_file(files / kModpackLockFile, ec)) {
    fs::copy_file(files / kModpackLockFile, game_dir / kModpackLockFile,
                  fs::copy_options::overwrite_existing, ec);
  } else {
    fs::remove(game_dir / kModpackLockFile, ec);
  }
  if (manifest && record) record(*manifest);
}

}  // namespace

Snapshot Snapshots::restore_files(const std::string& installation_id, const fs::path& game_dir,
                                  const std::string& snapshot_id,
                                  const std::vector<fs::path>& other_game_dirs,
                                  const RecordStep& record) {
  require_plain_snapshot_id(snapshot_id);
  // One restore of a game folder at a time: a second one would set aside, or put back, the
  // folders the first is placing or may have to put back.
  const auto restoring = util::file::lock_path(game_dir);
  // A restore of this installation that was cut short is undone or finished first.
  finish_interrupted_restore(installation_id, game_dir, record);
  const auto snapshot_dir = paths_.snapshot_dir(installation_id, snapshot_id);
  const auto manifest = read_manifest(snapshot_dir, installation_id, snapshot_id);

  const auto mods = game_dir / "mods";
  const auto store = stores_.store_for_dir(mods);
  std::vector<fs::path> other_mods;
  for (const auto& other : other_game_dirs) other_mods.push_back(other / "mods");
  const auto files = snapshot_dir / "files";
  const auto names = manifest.captured.empty() ? snapshot_capture_list({}, manifest.includes_saves)
                                               : manifest.captured;
  const auto worlds = worlds_to_restore(files);
  const bool mods_from_manifest = !manifest.mod_manifest.empty();
  std::vector<ResolvedMod> resolved;
  if (mods_from_manifest) {
    resolved = resolve_mod_sources(manifest.mod_manifest, files / "mods", mods, other_mods,
                                   store.get(), stores_);
  }

  RestoreRun run(paths_.restore_journal(installation_id), game_dir,
                 RestoreJournal{.installation_id = installation_id, .snapshot_id = snapshot_id});
  try {
    for (const auto& name : names) {
      if (name == "mods" && mods_from_manifest) continue;
      if (name == kSaves) {
        restore_worlds(run, worlds, files / kSaves, game_dir / kSaves);
        continue;
      }
      run.set_aside(name);
      const auto source = files / name;
      std::error_code ec;
      if (fs::exists(fs::symlink_status(source, ec))) copy_tree(source, game_dir / name);
    }
    if (mods_from_manifest) restore_snapshot_mods(run, mods, files / "mods", resolved, store.get());
    run.mark_placed();
  } catch (...) {
    run.undo();
    throw;
  }
  try {
    finish_placed(run.journal(), game_dir, files, manifest, record);
  } catch (...) {
    run.remove_journal();
    throw;
  }
  run.remove_journal();
  return manifest;
}

void Snapshots::finish_interrupted_restores(const std::vector<InstallationPlace>& installations,
                                            const RecordStep& record) {
  for (const auto& [id, game_dir, has_optifine] : installations) {
    const auto restoring = util::file::lock_path(game_dir);
    finish_interrupted_restore(id, game_dir, record);
    // Set-aside copies without a journal were left by a restore of an earlier version that was
    // cut short; each holds what its target held before.
    std::error_code ec;
    for (fs::directory_iterator it(game_dir, ec), end; !ec && it != end; it.increment(ec)) {
      const auto name = it->path().filename().string();
      constexpr std::string_view kSuffix = ".fernwick-rollback";
      if (!name.ends_with(kSuffix) || name.size() == kSuffix.size()) continue;
      const auto target = game_dir / name.substr(0, name.size() - kSuffix.size());
      snapshot_log().warn("Putting back {} left by an interrupted restore", it->path().string());
      put_back(target, it->path());
    }
  }
}

void Snapshots::finish_interrupted_restore(const std::string& installation_id,
                                           const fs::path& game_dir, const RecordStep& record) {
  const auto file = paths_.restore_journal(installation_id);
  const auto journal = read_restore_journal(file);
  if (!journal) return;
  if (!journal->placed) {
    snapshot_log().warn("Undoing the restore of snapshot {} of {} that was cut short",
                        journal->snapshot_id, installation_id);
    undo_restore_targets(*journal, game_dir);
  } else {
    snapshot_log().warn("Finishing the restore of snapshot {} of {} that was cut short",
                        journal->snapshot_id, installation_id);
    const auto snapshot_dir = paths_.snapshot_dir(installation_id, journal->snapshot_id);
    std::optional<Snapshot> manifest;
    try {
      manifest = read_manifest(snapshot_dir, installation_id, journal->snapshot_id);
    } catch (const StoreError& e) {
      snapshot_log().error("Cannot write back the record of snapshot {} of {}: {}",
                           journal->snapshot_id, installation_id, e.what());
    }
    try {
      finish_placed(*journal, game_dir, snapshot_dir / "files", manifest, record);
    } catch (const Error& e) {
      snapshot_log().error("Failed to write back the record of snapshot {} of {}: {}",
                           journal->snapshot_id, installation_id, e.what());
    }
  }
  std::error_code ec;
  fs::remove(file, ec);
}

}  // namespace fernwick::store
