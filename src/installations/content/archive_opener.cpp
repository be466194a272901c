/*
 * Turns an opened ZIP file into a callable that returns single entries by name.
 */
#include "installations/content/archive_opener.h"

#include <memory>
#include <string>

#include "archive/zip_directory.h"

namespace fernwick::installations::content {

std::optional<EntryReader> open_archive_entries(const std::filesystem::path& path) {
  auto directory = archive::ZipDirectory::open(path);
  if (!directory) return std::nullopt;
  // Every entry the readers ask for comes from this one opening of the file.
  auto shared = std::make_shared<archive::ZipDirectory>(std::move(*directory));
  // Copies of the callable share one directory, which lives until the last copy is gone.
  return EntryReader(
      [shared](std::string_view name, std::size_t cap) -> std::optional<std::string> {
        if (!shared->has_file(name)) return std::nullopt;
        // A probe is answered from the directory, without reading data.
        if (cap == 0) return std::string();
        auto content = shared->read(name, cap);
        // Both layers of the result must hold a value before the data is taken.
        if (!content || !*content) return std::nullopt;
        return std::move((*content)->data);
      });
}

}  // namespace fernwick::installations::content
