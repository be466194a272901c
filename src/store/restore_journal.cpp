/*
 * Stores the journal of a running restore and carries out the moves that undo or complete it. The
 * set_aside flag of a target steers both ways: undoing moves the copy back or, without one,
 * deletes what the restore placed, while completing deletes the copies. Names are checked when a
 * journal is read, before they are joined to the game folder, because the later steps delete and
 * rename whatever those paths name.
 */
#include "store/restore_journal.h"

#include <algorithm>
#include <chrono>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "core/log.h"
#include "platform/atomic_file.h"
#include "platform/file_read.h"
#include "platform/platform_error.h"
#include "serde/json.h"
#include "store/file_facts.h"
#include "store/snapshot_log.h"
#include "store/store_error.h"
#include "store/tree_files.h"

namespace fernwick::store {
namespace fs = std::filesystem;
namespace {

// A clock set before 1970 gives a negative count, which the unsigned cast would turn into a huge
// number; it is clamped to 0.
std::uint64_t now_ns() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  return static_cast<std::uint64_t>(std::max<std::int64_t>(
      0, std::chrono::duration_cast<std::chrono::nanoseconds>(since).count()));
}

}  // namespace

std::string world_target(std::string_view world) { return fmt::format("saves/{}", world); }

bool is_restore_target(std::string_view name) {
  constexpr std::string_view kSaves = "saves/";
  // The prefix is taken off once, so what follows it must be a plain name as a whole.
  if (name.starts_with(kSaves)) name.remove_prefix(kSaves.size());
  return is_plain_name(name);
}

fs::path set_aside_path(const fs::path& target) {
  auto aside = target;
  return aside += ".fernwick-rollback";
}

void write_restore_journal(const fs::path& file, const RestoreJournal& journal) {
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  try {
    platform::atomic_write_file(file, serde::to_json(journal));
  } catch (const Error& e) {
    throw StoreError(fmt::format("Failed to write the restore journal: {}", e.what()));
  }
}

std::optional<RestoreJournal> read_restore_journal(const fs::path& file) {
  if (!platform::is_there(file)) return std::nullopt;
  std::string why;
  if (auto bytes = platform::read_file_bytes(file)) {
    try {
      auto journal = serde::from_json<RestoreJournal>(*bytes);
      const bool plain = std::ranges::all_of(journal.targets, [](const RestoreTarget& target) {
        return is_restore_target(target.name);
      });
      if (plain && is_plain_name(journal.snapshot_id)) return journal;
      why = "it names something other than a plain name";
    } catch (const serde::Error& e) {
      why = e.what();
    }
  } else {
    why = bytes.error().message();
  }
  // Moving the file away frees the journal's name, so the next start does not meet the same
  // unusable journal; the time in the suffix keeps several such files apart.
  auto kept = file;
  kept += fmt::format(".corrupt-{}", now_ns());
  std::error_code ec;
  fs::rename(file, kept, ec);
  snapshot_log().error("Restore journal {} is unusable ({}); kept at {}", file.string(), why,
                       kept.string());
  return std::nullopt;
}

void put_back(const fs::path& target, const std::optional<fs::path>& aside) {
  // The target goes first because a rename cannot replace a folder that has content.
  remove_path_quietly(target);
  if (aside) {
    std::error_code ec;
    fs::rename(*aside, target, ec);
  }
}

void undo_restore_targets(const RestoreJournal& journal, const fs::path& game_dir) {
  for (const auto& [name, set_aside] : journal.targets) {
    const auto target = game_dir / name;
    if (!set_aside) {
      remove_path_quietly(target);
      continue;
    }
    // A set-aside copy that is gone was never made (the target is as it was) or is back already.
    const auto aside = set_aside_path(target);
    // This check lets an undo that was itself cut short be repeated: targets already put back have
    // no copy left and are not touched.
    if (platform::is_there(aside)) put_back(target, aside);
  }
}

void discard_set_aside(const RestoreJournal& journal, const fs::path& game_dir) {
  for (const auto& [name, set_aside] : journal.targets) {
    if (!set_aside) continue;
    const auto aside = set_aside_path(game_dir / name);
    remove_path_quietly(aside);
    if (!platform::is_there(aside)) continue;
    // The new name lies directly in the game folder, so the copy of a world also leaves the saves
    // folder.
    const auto discarded = game_dir / fmt::format(".fernwick-discarded-{}", now_ns());
    std::error_code ec;
    fs::rename(aside, discarded, ec);
    snapshot_log().warn("Could not delete {}; left as {}", aside.string(),
                        (ec ? aside : discarded).string());
  }
}

}  // namespace fernwick::store
