#pragma once

#include <filesystem>
#include <mutex>

namespace fernwick::content::store {

/// Holds the process-wide lock of one folder, so the read-change-write of the small record files
/// in it (a snapshot manifest, pending.json, a content cache) never interleave.
std::unique_lock<std::mutex> lock_folder(const std::filesystem::path& folder);

}  // namespace fernwick::content::store
