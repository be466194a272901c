#pragma once

#include <filesystem>
#include <mutex>

namespace fernwick::util::file {

/// Holds the process-wide lock of one path (a folder or a file), keyed by its lexically normal
/// form, so the read-change-write of the small record files there (a snapshot manifest,
/// pending.json, a content cache, servers.dat) never interleave.
std::unique_lock<std::mutex> lock_path(const std::filesystem::path& path);

}  // namespace fernwick::util::file
