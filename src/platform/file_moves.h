#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace fernwick::platform {

/// Renames `from` to `to` only when nothing is at `to` yet (renameat2 with RENAME_NOREPLACE),
/// so a rename can never replace another file. Throws PlatformError ("Failed to rename {from}
/// to {to}: {reason}"); an existing target gives the reason "File exists".
void rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to);

/// Whether a hard link from `existing_file` into `folder` can be made: a probe link is created
/// beside the folder's files and removed again.
bool can_hard_link_into(const std::filesystem::path& existing_file,
                        const std::filesystem::path& folder);

/// The device (file system) that holds `path`, or nothing when it cannot be read.
std::optional<std::uint64_t> device_of(const std::filesystem::path& path);

/// Forces the file's data to the disk; false when it cannot be opened or synced.
bool sync_file(const std::filesystem::path& path);

}  // namespace fernwick::platform
