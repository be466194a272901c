#pragma once

#include <filesystem>
#include <span>
#include <string_view>

namespace fernwick::platform {

/// Replaces `target` with `bytes` so that a reader, or the next start after a crash or power
/// loss, finds either the old contents or the new ones, never a mix. The bytes go to a
/// temporary file beside the target, which is flushed to disk and renamed over the target;
/// then the folder itself is flushed so the rename survives. On failure the old file is left
/// as it was, the temporary file is removed, and PlatformError is thrown
/// ("Failed to write {target}: {reason}"). The folder must exist. The file ends with `mode`
/// (narrowed by the process umask) whether it is new or replaced.
/// A `target` that is a link to a file is written through by default: that file is replaced
/// and the link stays. With kReplaceLink (a file stored under a name, where the file a link
/// names must not be overwritten) the link itself is replaced. A link that leads to no file
/// is replaced like a file.
/// kThisRunOnly is for a file that describes the running process alone (its address, say):
/// readers still find the old or the new contents whole, but nothing is flushed to the disk,
/// as after a power cut the file is stale whatever it holds.
/// kFlushedByCaller flushes nothing either: the caller forces the file and its folder to the
/// disk itself, in one pass with others, before it records anything that relies on them.
enum class LinkedTarget { kWriteThrough, kReplaceLink };
enum class Durability { kSurvivesPowerLoss, kThisRunOnly, kFlushedByCaller };
inline constexpr std::filesystem::perms kDefaultFileMode =
    std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
    std::filesystem::perms::group_read | std::filesystem::perms::others_read;
void atomic_write_file(const std::filesystem::path& target, std::string_view bytes,
                       std::filesystem::perms mode = kDefaultFileMode,
                       LinkedTarget linked = LinkedTarget::kWriteThrough,
                       Durability durability = Durability::kSurvivesPowerLoss);

/// One file for write_new_files: where it goes and its bytes.
struct NewFile {
  std::filesystem::path path;
  std::string_view bytes;
};

/// Creates every file of `files` (none may exist yet, each folder must) and forces them and
/// their folders to the disk together: the write-back of every file is started before any is
/// waited for, so the disk commits the set at once instead of file after file. For a set that
/// a caller then publishes whole (a folder renamed into place). Throws PlatformError ("Failed
/// to write {path}: {reason}"); the files made before a failure stay for the caller to remove.
void write_new_files(std::span<const NewFile> files,
                     std::filesystem::perms mode = kDefaultFileMode);

/// The name of a fresh temporary file beside `target`: the target's name (cut where it is too
/// long for more, platform/name_room.h) followed by ".tmp-" and random hexadecimal digits, so
/// that scans for the target's extension skip it.
std::filesystem::path temporary_path_beside(const std::filesystem::path& target);

/// Removes the temporary files that writes killed before their rename left in `folder` (names
/// made by temporary_path_beside), not descending into subfolders. For the start of the only
/// running instance, when no write of its own is under way. Failures are skipped.
void remove_stale_temporaries(const std::filesystem::path& folder);

}  // namespace fernwick::platform
