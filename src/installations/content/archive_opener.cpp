#include "installations/content/archive_opener.h"

#include <memory>
#include <set>
#include <string>

#include "archive/zip_reader.h"

namespace fernwick::installations::content {
namespace {

/// The first `cap` bytes of the file entry `name`; nothing when it cannot be read.
std::optional<std::string> read_capped(const std::filesystem::path& path, std::string_view name,
                                       std::size_t cap) {
  auto reader = archive::ZipReader::open(path);
  if (!reader) return std::nullopt;
  while (true) {
    auto entry = reader->next();
    if (!entry || !*entry) return std::nullopt;
    if ((*entry)->kind != archive::EntryKind::File || (*entry)->name != name) continue;
    std::string data;
    if (cap == 0) return data;
    auto end = reader->read_data(UINT64_MAX, [&](std::string_view piece) {
      data.append(piece.substr(0, cap - data.size()));
      return data.size() < cap;
    });
    if (!end) return std::nullopt;
    return data;
  }
}

}  // namespace

std::optional<EntryReader> open_archive_entries(const std::filesystem::path& path) {
  auto reader = archive::ZipReader::open(path);
  if (!reader) return std::nullopt;
  auto files = std::make_shared<std::set<std::string, std::less<>>>();
  while (true) {
    auto entry = reader->next();
    if (!entry) return std::nullopt;
    if (!*entry) break;
    if ((*entry)->kind == archive::EntryKind::File) files->insert((*entry)->name);
  }
  return EntryReader(
      [path, files](std::string_view name, std::size_t cap) -> std::optional<std::string> {
        if (!files->contains(name)) return std::nullopt;
        return read_capped(path, name, cap);
      });
}

}  // namespace fernwick::installations::content
