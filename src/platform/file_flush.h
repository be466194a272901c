#pragma once

#include <filesystem>
#include <span>

namespace fernwick::platform {

/// Starts writing the file's cached bytes to the disk and returns without waiting, so that a
/// later flush of the file finds little left to do. Failures are ignored: the flush reports them.
void start_write_back(const std::filesystem::path& file);

/// Forces the bytes of every file (fdatasync) and the entries of every folder (names made,
/// renamed or removed in it; fsync) to the disk, 16 at once, so that the file system commits
/// them together instead of one after another. A file system that cannot flush folders
/// (EINVAL) is no failure. Throws PlatformError ("Failed to flush {path}: {reason}") naming the
/// first path that failed; the others are still flushed.
void flush_files(std::span<const std::filesystem::path> files,
                 std::span<const std::filesystem::path> folders = {});

}  // namespace fernwick::platform
