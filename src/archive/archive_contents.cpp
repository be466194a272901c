/*
 * Answers two questions about an archive file: what it holds, and what one named entry contains.
 * Listing walks the entries with ZipReader in turn, while reading one entry goes through
 * ZipDirectory, which looks the name up. Each call opens the archive anew and keeps nothing
 * between calls.
 */
#include "archive/archive_contents.h"

#include <fmt/format.h>

#include "archive/zip_directory.h"
#include "archive/zip_reader.h"

namespace fernwick::archive {
namespace fs = std::filesystem;

std::expected<std::vector<ArchiveEntry>, ArchiveError> list_entries(const fs::path& archive) {
  auto reader = ZipReader::open(archive);
  if (!reader) return std::unexpected(std::move(reader.error()));
  std::vector<ArchiveEntry> entries;
  for (;;) {
    auto entry = reader->next();
    if (!entry) return std::unexpected(std::move(entry.error()));
    // An empty optional inside a successful result marks the end of the archive; a failed result
    // is an error and drops what was gathered.
    if (!*entry) return entries;
    entries.push_back(std::move(**entry));
  }
}

std::expected<std::optional<std::string>, ArchiveError> read_entry(const fs::path& archive,
                                                                   std::string_view name,
                                                                   std::uint64_t max_size) {
  auto directory = ZipDirectory::open(archive);
  if (!directory) return std::unexpected(std::move(directory.error()));
  auto content = directory->read(name, max_size);
  if (!content) return std::unexpected(std::move(content.error()));
  if (!*content) return std::optional<std::string>();
  if (!(*content)->whole) {
    return std::unexpected(ArchiveError(
        fmt::format("Entry {} of {} is larger than {} bytes", name, archive.string(), max_size)));
  }
  return std::optional<std::string>(std::move((*content)->data));
}

}  // namespace fernwick::archive
