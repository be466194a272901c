#pragma once

#include <filesystem>
#include <optional>

#include "installations/content/archive_entries.h"

namespace fernwick::installations::content {

/// Opens a jar or zip for the metadata readers: its directory is read once; each entry the
/// readers ask for is inflated up to its cap (a longer entry is cut there). Nothing when the
/// file is not a readable ZIP archive. Blocking.
std::optional<EntryReader> open_archive_entries(const std::filesystem::path& path);

}  // namespace fernwick::installations::content
