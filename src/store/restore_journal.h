#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "serde/record.h"
#include "serde/std_codecs.h"

namespace fernwick::store {

/// One target of a restore, a name directly in the game folder or one world of its saves folder
/// ("saves/<world>"): moved aside to its set-aside name before the snapshot's copy took its
/// place, or, when `set_aside` is false, not there when the restore reached it (whatever stands
/// there later the restore put there). Journals of earlier versions name the saves folder whole.
struct RestoreTarget {
  std::string name;
  bool set_aside = false;

  bool operator==(const RestoreTarget&) const = default;
};

/// What a running restore has set aside, kept in restoring.json beside the installation's
/// snapshots: a restore cut short (the launcher killed half-way) is undone at the next start
/// from it, or finished when every target was already in place. Each target is entered before
/// it is touched. Only plain names (and worlds of saves) are kept, so a journal cannot lead
/// outside the game folder.
struct RestoreJournal {
  std::string installation_id;
  std::string snapshot_id;
  /// Every target holds the snapshot's content: what is set aside only waits to be deleted, and
  /// the installation's record to be written.
  bool placed = false;
  std::vector<RestoreTarget> targets;

  bool operator==(const RestoreJournal&) const = default;
};

}  // namespace fernwick::store

template <>
struct fernwick::serde::Record<fernwick::store::RestoreTarget> {
  using T = fernwick::store::RestoreTarget;
  static constexpr std::string_view name = "RestoreTarget";
  static constexpr auto fields =
      std::tuple{field("name", &T::name), field("set_aside", &T::set_aside)};
};

template <>
struct fernwick::serde::Record<fernwick::store::RestoreJournal> {
  using T = fernwick::store::RestoreJournal;
  static constexpr std::string_view name = "RestoreJournal";
  static constexpr auto fields = std::tuple{
      field("installation_id", &T::installation_id), field("snapshot_id", &T::snapshot_id),
      field("placed", &T::placed), field("targets", &T::targets)};
};

namespace fernwick::store {

/// The target name of one world of the saves folder, "saves/<world>".
std::string world_target(std::string_view world);
/// Whether `name` is a target a journal may hold: a plain name, or a world of saves.
bool is_restore_target(std::string_view name);

/// The set-aside name of a restored target: the name with ".fernwick-rollback" appended
/// (options.txt -> options.txt.fernwick-rollback), so two captured files differing only in
/// their extension never share a set-aside copy.
std::filesystem::path set_aside_path(const std::filesystem::path& target);

/// Writes the journal through a temporary file. Throws StoreError.
void write_restore_journal(const std::filesystem::path& file, const RestoreJournal& journal);
/// The journal at `file`; nothing when there is none. One that cannot be read, or that names
/// anything but restore targets, is kept aside (restoring.json.corrupt-{ns}) and logged: nothing
/// can be undone from it.
std::optional<RestoreJournal> read_restore_journal(const std::filesystem::path& file);

/// Puts `target` back as it was: the set-aside copy, when there is one, replaces whatever
/// stands at the target. Failures are ignored (the copy keeps its set-aside name).
void put_back(const std::filesystem::path& target,
              const std::optional<std::filesystem::path>& aside);
/// Puts every target of a restore of `game_dir` that was cut short back as it was.
void undo_restore_targets(const RestoreJournal& journal, const std::filesystem::path& game_dir);
/// Deletes the set-aside copies of a restore of `game_dir` whose targets are all in place. A
/// copy that cannot be deleted is renamed out of the set-aside name, so it is never put back
/// by mistake.
void discard_set_aside(const RestoreJournal& journal, const std::filesystem::path& game_dir);

}  // namespace fernwick::store
