/*
 * Goes through the override folders of a pack archive in two passes that share for_each_override
 * and so meet the entries in the same order. check_override_paths writes nothing: it vets the path
 * and kind of each entry, then the declared sizes against the limits. extract_pack_overrides
 * writes the files below the game directory and checks the paths again, but the budget for the
 * archive as a whole is judged only in the first pass, so that one belongs before it. A refusal is
 * thrown as ModpackError.
 */
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "archive/archive_budget.h"
#include "archive/zip_reader.h"
#include "content/modpacks/modpack_error.h"
#include "content/modpacks/pack_download.h"
#include "content/modpacks/pack_paths.h"
#include "content/providers/content_folders.h"
#include "store/store_error.h"
#include "store/store_write.h"

namespace fernwick::content::modpacks {
namespace fs = std::filesystem;

namespace {

// The rest of an entry's name below `folder` ("overrides/config/a" below "overrides" is
// "config/a"), compared by components with "\" read as "/"; none outside the folder.
std::optional<std::string> below_folder(std::string_view entry, std::string_view folder) {
  std::string name(entry);
  for (char& c : name) {
    if (c == '\\') c = '/';
  }
  // The closing slash keeps a sibling such as "overrides-old/a" from counting as part of
  // "overrides".
  const std::string prefix = std::string(folder) + "/";
  if (!name.starts_with(prefix)) return std::nullopt;
  return name.substr(prefix.size());
}

// Calls `visit` with the reader, the entry and its name below the folder. Folders form the outer
// loop and the archive is reopened for each, so the entries of a later folder come after those of
// an earlier one, however the archive mixes them.
template <typename Visit>
void for_each_override(const fs::path& archive, const std::vector<std::string>& folders,
                       Visit visit) {
  for (const auto& folder : folders) {
    auto reader = archive::ZipReader::open(archive);
    if (!reader)
      throw ModpackError(
          fmt::format("Failed to re-read modpack archive: {}", reader.error().what()));
    while (true) {
      auto entry = reader->next();
      if (!entry) throw ModpackError(entry.error().what());
      // An empty result is the end of the archive, while a read error was thrown just above.
      if (!*entry) break;
      auto rest = below_folder((*entry)->name, folder);
      // The entry of the folder itself, "overrides/", leaves an empty rest. checked_pack_path
      // throws on an empty path, so without this skip an ordinary folder entry would refuse the
      // whole pack.
      if (!rest || rest->empty() || *rest == "/") continue;
      visit(*reader, **entry, *rest);
    }
  }
}

}  // namespace

// The result lists directories as well as files, and a path found in two folders appears twice.
std::vector<fs::path> check_override_paths(const fs::path& archive,
                                           const std::vector<std::string>& folders,
                                           const OverrideLimits& limits) {
  std::vector<fs::path> paths;
  std::vector<archive::ArchiveEntry> files;
  for_each_override(
      archive, folders,
      [&](archive::ZipReader&, const archive::ArchiveEntry& entry, const std::string& rest) {
        if (entry.kind == archive::EntryKind::Link || entry.kind == archive::EntryKind::Other) {
          throw ModpackError(fmt::format("Invalid path in modpack: {}", entry.name));
        }
        try {
          paths.push_back(checked_pack_path(rest));
        } catch (const ModpackError&) {
          // Thrown anew so that the message names the entry as the archive does, with its folder,
          // and not just the rest below it.
          throw ModpackError(fmt::format("Invalid path in modpack: {}", entry.name));
        }
        if (entry.kind == archive::EntryKind::File) files.push_back(entry);
      });
  std::vector<archive::DeclaredEntry> declared;
  declared.reserve(files.size());
  for (const auto& file : files) {
    // The reader tells no packed size: the ratio is judged for the archive as a whole.
    declared.push_back({file.name, file.size.value_or(0), file.size.value_or(0)});
  }
  std::error_code ec;
  const std::uint64_t archive_bytes = fs::file_size(archive, ec);
  if (auto refused = archive::over_budget(declared, ec ? 0 : archive_bytes, limits))
    throw ModpackError(fmt::format("The modpack's overrides are refused: {}", *refused));
  return paths;
}

void extract_pack_overrides(const fs::path& archive, const std::vector<std::string>& folders,
                            const fs::path& game_dir, const OverrideLimits& limits,
                            const providers::DownloadContext& context) {
  // Counts over all folders together, so the total limit holds for the whole extraction.
  std::uint64_t total = 0;
  for_each_override(
      archive, folders,
      [&](archive::ZipReader& reader, const archive::ArchiveEntry& entry, const std::string& rest) {
        const auto relative = checked_pack_path(rest);
        const auto target = game_dir / relative;
        const auto fail = [&](std::string_view cause) {
          return ModpackError(
              fmt::format("Failed to write modpack override {}: {}", entry.name, cause));
        };
        if (entry.kind == archive::EntryKind::Directory) {
          std::error_code ignored;
          // A directory that cannot be made does not stop the extraction.
          fs::create_directories(target, ignored);
          return;
        }
        if (entry.kind != archive::EntryKind::File) throw fail("not a plain file");
        try {
          auto out = store::StoreWrite::begin(
              *context.stores, target, providers::content_domain_of_folder(target.parent_path()),
              context.link_resources);
          // Held to its declared size, so no more than the checked sizes can be written.
          const auto room = std::min(
              {limits.max_entry_size, limits.max_total_size - total, entry.size.value_or(0)});
          // With 100 bytes allowed in total, 70 already written and an entry declared at 40, the
          // room is 30. An entry without a declared size gets a room of 0.
          std::uint64_t written = 0;
          auto end = reader.read_data(room, [&](std::string_view piece) {
            out.write(piece);
            written += piece.size();
            return true;
          });
          if (!end) throw fail(end.error().what());
          if (*end != archive::ZipReader::DataEnd::Complete) {
            throw fail(fmt::format("larger than {} bytes", room));
          }
          // Added only once the entry is complete. The room is at most what is left of the total,
          // so the subtraction above cannot wrap below zero.
          total += written;
          out.finish(context.deferred_flush.get());
        } catch (const store::StoreError& e) {
          throw fail(e.what());
        }
      });
}

}  // namespace fernwick::content::modpacks
