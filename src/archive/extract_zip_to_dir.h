#pragma once

#include <expected>
#include <filesystem>
#include <string_view>

#include "archive/archive_error.h"

namespace fernwick::archive {

/// Unpacks a whole ZIP archive held in memory below `target` (created when missing), keeping its
/// folders. Entries the guard refuses (absolute names, "..", NUL, links) are skipped and nothing
/// is written outside the target; an existing file at an entry's place is replaced. The first
/// archive or write error ends it; what was written before stays. Blocking.
std::expected<void, ArchiveError> extract_zip_to_dir(std::string_view zip_bytes,
                                                     const std::filesystem::path& target);

}  // namespace fernwick::archive
