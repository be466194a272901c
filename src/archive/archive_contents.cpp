#include "archive/archive_contents.h"

#include <fmt/format.h>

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
    if (!*entry) return entries;
    entries.push_back(std::move(**entry));
  }
}

std::expected<std::optional<std::string>, ArchiveError> read_entry(const fs::path& archive,
                                                                   std::string_view name,
                                                                   std::uint64_t max_size) {
  auto reader = ZipReader::open(archive);
  if (!reader) return std::unexpected(std::move(reader.error()));
  for (;;) {
    auto entry = reader->next();
    if (!entry) return std::unexpected(std::move(entry.error()));
    if (!*entry) return std::optional<std::string>();
    if ((*entry)->kind != EntryKind::File || (*entry)->name != name) continue;
    std::string content;
    auto end = reader->read_data(max_size, [&](std::string_view piece) {
      content.append(piece);
      return true;
    });
    if (!end) return std::unexpected(std::move(end.error()));
    if (*end == ZipReader::DataEnd::OverLimit) {
      return std::unexpected(ArchiveError(
          fmt::format("Entry {} of {} is larger than {} bytes", name, archive.string(), max_size)));
    }
    return std::optional<std::string>(std::move(content));
  }
}

}  // namespace fernwick::archive
