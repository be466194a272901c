#pragma once

#include <filesystem>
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
enum class LinkedTarget { kWriteThrough, kReplaceLink };
inline constexpr std::filesystem::perms kDefaultFileMode =
    std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
    std::filesystem::perms::group_read | std::filesystem::perms::others_read;
void atomic_write_file(const std::filesystem::path& target, std::string_view bytes,
                       std::filesystem::perms mode = kDefaultFileMode,
                       LinkedTarget linked = LinkedTarget::kWriteThrough);

/// The name of a fresh temporary file beside `target`: the target's name followed by
/// ".tmp-" and random hexadecimal digits, so that scans for the target's extension skip it.
std::filesystem::path temporary_path_beside(const std::filesystem::path& target);

/// Removes the temporary files that writes killed before their rename left in `folder` (names
/// made by temporary_path_beside), not descending into subfolders. For the start of the only
/// running instance, when no write of its own is under way. Failures are skipped.
void remove_stale_temporaries(const std::filesystem::path& folder);

}  // namespace fernwick::platform
