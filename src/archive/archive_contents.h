#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/archive_entry.h"
#include "archive/archive_error.h"

namespace fernwick::archive {

/// Every entry of a ZIP file in archive order (names as stored, not checked). Blocking.
std::expected<std::vector<ArchiveEntry>, ArchiveError> list_entries(
    const std::filesystem::path& archive);

/// The uncompressed content of the first file entry named exactly `name`, nothing when there
/// is none. Content larger than `max_size` (counted as it inflates, so a small entry that
/// inflates hugely is caught) fails with "Entry {name} of {archive} is larger than {max_size}
/// bytes" without holding more than the cap in memory. Blocking.
std::expected<std::optional<std::string>, ArchiveError> read_entry(
    const std::filesystem::path& archive, std::string_view name, std::uint64_t max_size);

}  // namespace fernwick::archive
