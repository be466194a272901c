/*
 * Judges an archive by the sizes its directory declares, so one that would unpack too far can be
 * turned down before extraction. The checks go from the entry count to each entry's size and
 * ratio, the running total and last the ratio of the whole archive. The first limit broken gives
 * the answer.
 */
#include "archive/archive_budget.h"

#include <algorithm>

#include <fmt/format.h>

namespace fernwick::archive {

std::optional<std::string> over_budget(std::span<const DeclaredEntry> entries,
                                       std::uint64_t archive_bytes, const ArchiveBudget& budget) {
  if (entries.size() > budget.max_entries) {
    return fmt::format("The archive holds {} entries, more than the {} allowed", entries.size(),
                       budget.max_entries);
  }
  std::uint64_t total = 0;
  for (const DeclaredEntry& entry : entries) {
    if (entry.size > budget.max_entry_size) {
      return fmt::format(
          "The archive entry {} unpacks to {} bytes, more than the {} allowed for one entry",
          entry.name, entry.size, budget.max_entry_size);
    }
    // The division is whole: 2,097,152 bytes from 10,000 gives 209 and breaks a ratio of 200. A
    // packed size of 0 counts as 1, so nothing divides by zero.
    if (entry.size > budget.entry_ratio_floor &&
        entry.size / std::max<std::uint64_t>(entry.packed, 1) > budget.max_ratio) {
      return fmt::format("The archive entry {} unpacks to {} bytes from {}", entry.name, entry.size,
                         entry.packed);
    }
    total += entry.size;
    if (total > budget.max_total_size) {
      return fmt::format("The archive unpacks to more than the {} bytes allowed",
                         budget.max_total_size);
    }
  }
  if (total > budget.archive_ratio_floor &&
      total / std::max<std::uint64_t>(archive_bytes, 1) > budget.max_ratio) {
    return fmt::format("The archive unpacks to {} bytes from {}, more than {} times its size",
                       total, archive_bytes, budget.max_ratio);
  }
  return std::nullopt;
}

}  // namespace fernwick::archive
