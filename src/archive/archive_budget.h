#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace fernwick::archive {

/// What the entries of one archive may unpack to, judged on the sizes its directory declares,
/// before anything is written. Extraction then holds each entry to its declared size, so an
/// archive within the budget cannot write more than it.
struct ArchiveBudget {
  std::uint64_t max_entries = 100'000;
  std::uint64_t max_entry_size = std::uint64_t{1} << 30;
  std::uint64_t max_total_size = std::uint64_t{4} << 30;
  /// Most times its packed size an entry may unpack to, and the archive as a whole its own
  /// size; entries up to `entry_ratio_floor` bytes and archives up to `archive_ratio_floor`
  /// bytes in all are not held to it (small text files compress very well).
  std::uint64_t max_ratio = 200;
  std::uint64_t entry_ratio_floor = std::uint64_t{1} << 20;
  std::uint64_t archive_ratio_floor = std::uint64_t{64} << 20;
};

/// One file entry as the archive's directory declares it.
struct DeclaredEntry {
  std::string_view name;
  std::uint64_t size = 0;    ///< uncompressed
  std::uint64_t packed = 0;  ///< compressed
};

/// Why the declared entries break the budget ("The archive holds 5 entries, more than the 4
/// allowed", "The archive entry a.bin unpacks to 2147483648 bytes, more than the 1073741824
/// allowed for one entry", ...), or nothing when they keep it. `archive_bytes` is the size of
/// the archive file.
std::optional<std::string> over_budget(std::span<const DeclaredEntry> entries,
                                       std::uint64_t archive_bytes, const ArchiveBudget& budget);

}  // namespace fernwick::archive
