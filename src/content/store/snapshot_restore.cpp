// Restoring the files of an installation from one of its snapshots.
#include <fstream>
#include <sstream>
#include <variant>

#include <fmt/format.h>

#include "content/store/file_facts.h"
#include "content/store/folder_lock.h"
#include "content/store/snapshots.h"
#include "content/store/store_error.h"
#include "content/store/tree_files.h"
#include "serde/json.h"
#include "util/text/utf8.h"

namespace fernwick::content::store {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view kModpackLockFile = ".fernwick-modpack.json";

// Where the content of a mod will come from: a blob in the store serving the mods folder, the
// snapshot's own files, the installation's present mods folder, or a path elsewhere.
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

/// The set-aside name of a restored target. A name with an extension keeps it (options.txt ->
/// options.txt.fernwick-rollback), so two captured files differing only in their extension
/// never share a set-aside copy.
fs::path set_aside_path(const fs::path& target) {
  auto aside = target;
  if (target.has_extension()) return aside += ".fernwick-rollback";
  return aside.replace_extension("fernwick-rollback");
}

// Undoes one replaced target. Without a set-aside copy there was nothing at the target before, so
// removing it is the whole undo.
void put_back(const fs::path& target, const std::optional<fs::path>& aside) {
  remove_path_quietly(target);
  if (aside) {
    std::error_code ec;
    fs::rename(*aside, target, ec);
  }
}

// Gives the file's bytes unchanged once they prove to be UTF-8. An empty file passes here as an
// empty text and is left to the JSON parser.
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
  // Refuses a manifest that was copied into the folder of another snapshot or installation.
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
    // Only stored entries are looked up by hash. The others are found by their path in the
    // snapshot, where the hash serves just for the error message.
    if (entry.stored && !is_sha1_text(entry.sha1)) {
      invalid(fmt::format("mod {} has no valid SHA-1", entry.path));
    }
  }
}

/// Whether `path` is a file whose content has the SHA-1 `sha1`.
bool holds(const fs::path& path, const std::string& sha1) {
  std::error_code ec;
  return fs::is_regular_file(path, ec) && sha1_of_file(path) == sha1;
}

// Picks a source for every entry, or throws at the first entry that has none, without placing
// anything. For a stored entry the order is own store, any store, the current mods folder, then
// other installations, and each candidate is hashed before it is accepted.
std::vector<ResolvedMod> resolve_mod_sources(const std::vector<ManifestEntry>& entries,
                                             const fs::path& snapshot_mods,
                                             const fs::path& current_mods,
                                             const std::vector<fs::path>& other_mods, Store* store,
                                             ContentStores& stores) {
  std::vector<ResolvedMod> resolved;
  for (const auto& entry : entries) {
    std::optional<ModSource> source;
    // A mod that is not stored has its copy inside the snapshot; it only has to exist there and is
    // not hashed.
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
        // Looks under the same relative path only, so a copy that another installation keeps under
        // a different name is not found.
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

// Puts one mod at its target. OwnStore is chosen only when there is a store, so that branch may
// use the pointer unchecked.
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
    // The file was checked in the mods folder, but restore_snapshot_mods has since renamed that
    // folder, so it is read from the set-aside one.
    copy_tree(aside_mods / mod.entry.path, target);
  } else {
    const auto& path = std::get<External>(mod.source).path;
    if (store) {
      // The file may have changed between resolving and placing, so the hash of what the store
      // took in is compared once more before the blob is used.
      if (store->take_copy(Domain::kMods, path) != mod.entry.sha1) {
        throw StoreError(fmt::format("{} changed since it was checked", path.string()));
      }
      store->place_blob(Domain::kMods, mod.entry.sha1, target);
    } else {
      copy_tree(path, target);
    }
  }
}

// Replaces the mods folder as a whole: the old one is renamed aside, a new one is filled from the
// resolved entries, and a failure while filling brings the old one back. Mods that the manifest
// does not list are gone after a success.
void restore_snapshot_mods(const fs::path& mods, const fs::path& snapshot_mods,
                           const std::vector<ResolvedMod>& resolved, Store* store) {
  const auto aside = set_aside_path(mods);
  // A leftover of an interrupted restore would make the rename below fail, since a folder cannot
  // be renamed onto a non-empty one.
  remove_path_quietly(aside);
  std::error_code ec;
  // symlink_status does not follow links, so a link whose destination is missing still counts as
  // present and is moved aside.
  const bool had_mods = fs::exists(fs::symlink_status(mods, ec));
  if (had_mods) {
    fs::rename(mods, aside, ec);
    if (ec) throw StoreError(ec.message());
  }
  const auto roll_back = [&] {
    // The half-filled folder has to go first to free the name for the old one.
    remove_path_quietly(mods);
    if (had_mods) {
      std::error_code ignored;
      fs::rename(aside, mods, ignored);
    }
  };
  fs::create_directories(mods, ec);
  if (ec) {
    roll_back();
    throw StoreError(ec.message());
  }
  for (const auto& mod : resolved) {
    try {
      place_mod(mod, mods / mod.entry.path, snapshot_mods, aside, store);
    } catch (const Error& e) {
      // Rolls back before rethrowing as StoreError, the type on which restore_files undoes the
      // other targets.
      roll_back();
      throw StoreError(fmt::format("Failed to restore mods/{}: {}", mod.entry.path, e.what()));
    }
  }
  // Must wait until the last mod is placed, because CurrentFile sources are copied out of this
  // folder.
  remove_path_quietly(aside);
}

}  // namespace

// Works in stages: check the manifest, find a source for every mod, swap the captured names one by
// one, swap the mods, and only then delete the set-aside copies. Until that last stage a
// StoreError puts the replaced targets back. Returns the manifest that was restored.
Snapshot Snapshots::restore_files(const std::string& installation_id, const fs::path& game_dir,
                                  const std::string& snapshot_id,
                                  const std::vector<fs::path>& other_game_dirs) {
  require_plain_snapshot_id(snapshot_id);
  // One restore of a game folder at a time: a second one would set aside, or remove as a stale
  // leftover, the folders the first is placing or may have to put back.
  const auto restoring = lock_folder(game_dir);
  const auto snapshot_dir = paths_.snapshot_dir(installation_id, snapshot_id);
  const auto text = read_manifest_text(snapshot_dir / "manifest.json");
  Snapshot manifest;
  try {
    manifest = serde::from_json<Snapshot>(text);
  } catch (const serde::Error& e) {
    throw StoreError(fmt::format("Snapshot manifest invalid: {}", e.what()));
  }
  check_manifest(manifest, installation_id, snapshot_id);

  const auto mods = game_dir / "mods";
  // May be empty; the mods are then copied as plain files instead of being placed from a store.
  const auto store = stores_.store_for_dir(mods);
  std::vector<fs::path> other_mods;
  for (const auto& other : other_game_dirs) other_mods.push_back(other / "mods");
  const auto files = snapshot_dir / "files";
  // A manifest without captured names falls back to the default list, which is mods, config,
  // defaultconfigs, kubejs and scripts, plus saves if the snapshot includes them.
  const auto names = manifest.captured.empty() ? snapshot_capture_list({}, manifest.includes_saves)
                                               : manifest.captured;
  // Without mod entries, mods is an ordinary captured folder and is copied from the snapshot's
  // files like the rest.
  const bool mods_from_manifest = !manifest.mod_manifest.empty();
  std::vector<ResolvedMod> resolved;
  // Has to come before any target moves: the current mods are still in place to be hashed, and a
  // mod without a source ends the restore before anything is replaced.
  if (mods_from_manifest) {
    resolved = resolve_mod_sources(manifest.mod_manifest, files / "mods", mods, other_mods,
                                   store.get(), stores_);
  }

  // The targets replaced so far, each with its set-aside copy, or with none if nothing was there
  // before.
  std::vector<std::pair<fs::path, std::optional<fs::path>>> restored;
  const auto put_back_all = [&] {
    for (const auto& [target, aside] : restored) put_back(target, aside);
  };
  for (const auto& name : names) {
    if (name == "mods" && mods_from_manifest) continue;
    const auto target = game_dir / name;
    const auto aside = set_aside_path(target);
    remove_path_quietly(aside);
    std::error_code ec;
    std::optional<fs::path> moved;
    if (fs::exists(fs::symlink_status(target, ec))) {
      fs::rename(target, aside, ec);
      if (ec) {
        // This target has not moved, so only the earlier ones need undoing.
        put_back_all();
        throw StoreError(ec.message());
      }
      moved = aside;
    }
    // A name the snapshot holds no files for is still set aside and later deleted. If config
    // exists now but is not in the snapshot, it is gone after the restore.
    const auto source = files / name;
    if (fs::exists(fs::symlink_status(source, ec))) {
      try {
        copy_tree(source, target);
      } catch (const StoreError&) {
        // The current target is not in the restored list yet, so it is put back separately.
        put_back(target, moved);
        put_back_all();
        throw;
      }
    }
    restored.emplace_back(target, moved);
  }
  // Runs whether or not the captured names include mods. restore_snapshot_mods undoes its own
  // folder before it throws, which leaves only the other targets to put back here.
  if (mods_from_manifest) {
    try {
      restore_snapshot_mods(mods, files / "mods", resolved, store.get());
    } catch (const StoreError&) {
      put_back_all();
      throw;
    }
  }
  // From here on there is no way back, as the previous files are deleted.
  for (const auto& [target, aside] : restored) {
    if (aside) remove_path_quietly(*aside);
  }
  std::error_code ec;
  // The modpack file follows the snapshot: it is overwritten if the snapshot has one and removed
  // if not, so it does not describe a state that was replaced. An error here does not undo the
  // restore.
  if (fs::is_regular_file(files / kModpackLockFile, ec)) {
    fs::copy_file(files / kModpackLockFile, game_dir / kModpackLockFile,
                  fs::copy_options::overwrite_existing, ec);
  } else {
    fs::remove(game_dir / kModpackLockFile, ec);
  }
  return manifest;
}

}  // namespace fernwick::content::store
