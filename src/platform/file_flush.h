#pragma once

#include <filesystem>
#include <span>

namespace fernwick::platform {

/// Starts writing the file's cached bytes to the disk and returns without waiting, so that a
/// later flush of the file finds little left to do. Failures are ignored: the flush reports them.
void start_write_back(const std::filesystem::path& file);

/// Forces the bytes of every file and the entries of every folder (names made, renamed or removed
/// in it) to the disk, 16 at once. A pass of 32 paths or more on a local file system that commits a
/// whole sync at once (ext4, XFS, Btrfs, F2FS) waits for each file's bytes to be written and then
/// commits all of it with one syncfs, a single flush of the disk instead of one per file (which
/// also takes whatever other programs have left to write there); otherwise each file is flushed
/// (fdatasync) and each folder (fsync) by itself, and a file
/// system that cannot flush folders (EINVAL) is no failure. Throws PlatformError ("Failed to
/// flush {path}: {reason}") naming the first path that failed; the others are still flushed.
void flush_files(std::span<const std::filesystem::path> files,
                 std::span<const std::filesystem::path> folders = {});

}  // namespace fernwick::platform
