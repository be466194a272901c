#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "archive/archive_error.h"
#include "archive/entry_guard.h"

namespace fernwick::archive {

/// How entries are laid out and what they may cost.
struct ExtractOptions {
  /// Most uncompressed bytes of one entry, counted as they inflate.
  std::uint64_t max_entry_size = std::uint64_t{1} << 30;
  /// Most uncompressed bytes of all entries together.
  std::uint64_t max_total_size = std::uint64_t{4} << 30;
  /// Where a file entry goes below the target, given its checked relative path; nothing passes
  /// it over quietly. Unset: at its own path, and folder entries are created too.
  std::function<std::optional<std::filesystem::path>(const std::filesystem::path& relative)> place;
  /// Off: anything already at an entry's place is left as it is and the entry passed over.
  bool overwrite = true;
};

/// An entry that was not extracted, and why.
struct RefusedEntry {
  std::string name;
  Refusal reason;
};

/// What an extraction did.
struct ExtractReport {
  std::vector<std::filesystem::path> written;  ///< files now in place, in archive order
  std::vector<RefusedEntry> refused;           ///< hostile or oversized entries, in archive order
};

/// Extracts the file entries of a ZIP file below `target` (created when missing). Every name
/// goes through the guard: absolute names, "..", NUL, links, special files and names that would
/// pass through a link already inside the target are refused and reported, never written. Each
/// file is streamed to a temporary file beside its place and renamed into place only once
/// complete; an entry over a size cap leaves nothing behind. A failure to read the archive or to
/// write a file ends the extraction with an error; what was extracted before stays. Blocking.
std::expected<ExtractReport, ArchiveError> extract_archive(const std::filesystem::path& archive,
                                                           const std::filesystem::path& target,
                                                           const ExtractOptions& options = {});

}  // namespace fernwick::archive
