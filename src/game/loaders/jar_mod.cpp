/*
 * Merges a mod zip and a client jar into a new jar. write_jar_mod() makes the target's folder,
 * lets write_merged() fill a temporary file, and then renames or removes that file. write_merged()
 * runs copy_entries() over both archives in turn with a shared set of written names and a shared
 * byte total, so the order of the archives decides which one wins and the size limit covers the
 * two together.
 */
#include "game/loaders/jar_mod.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <set>
#include <system_error>

#include <fmt/format.h>

#include "archive/entry_guard.h"
#include "archive/zip_reader.h"
#include "archive/zip_writer.h"
#include "platform/atomic_file.h"
#include "util/text/utf8.h"

namespace fernwick::game::loaders {
namespace {

namespace fs = std::filesystem;

/// Most bytes one entry, and all entries together, may inflate to.
constexpr std::uint64_t kEntryLimit = 64u << 20;
// 1 GiB for the whole jar, against 64 MiB for a single entry.
constexpr std::uint64_t kJarLimit = 1u << 30;

/// The entry's name in the jar, or nothing when it is left out.
std::optional<std::string> kept_name(const archive::ArchiveEntry& entry) {
  if (entry.kind != archive::EntryKind::File) return std::nullopt;
  const auto relative = archive::checked_entry_path(entry.name);
  if (!relative) return std::nullopt;
  // Just the first folder counts, in any letter case: Meta-Inf/a.txt is dropped, while
  // assets/META-INF/a.txt is kept.
  if (util::text::ascii_lower(relative->begin()->string()) == "meta-inf") return std::nullopt;
  // Forward slashes on every platform, as zip names need, and so that equal names from both
  // archives match in the set.
  return relative->generic_string();
}

/// Appends the kept entries of `source` whose names `written` does not hold yet.
std::expected<void, std::string> copy_entries(const fs::path& source, archive::ZipWriter& out,
                                              std::set<std::string>& written,
                                              std::uint64_t& total) {
  auto reader = archive::ZipReader::open(source);
  if (!reader) return std::unexpected(std::string(reader.error().what()));
  for (;;) {
    auto entry = reader->next();
    if (!entry) return std::unexpected(std::string(entry.error().what()));
    if (!*entry) return {};
    auto name = kept_name(**entry);
    // insert() reports false for a name already held, so the first copy wins, also among
    // duplicates inside one archive. The content of a skipped entry is neither read nor counted.
    if (!name || !written.insert(*name).second) continue;
    std::string content;
    // The limit is the smaller of the entry's own and what the jar has left: with 1000 MiB already
    // counted, an entry may take 24 MiB.
    auto read = reader->read_data(std::min(kEntryLimit, kJarLimit - total),
                                  [&content](std::string_view piece) {
                                    content.append(piece);
                                    return true;
                                  });
    if (!read) return std::unexpected(std::string(read.error().what()));
    // An entry that does not end within the limit fails the whole merge, so no shortened class
    // gets into the jar.
    if (*read != archive::ZipReader::DataEnd::Complete)
      return std::unexpected(fmt::format("Entry {} of {} is too large", *name, source.string()));
    total += content.size();
    if (auto added = out.add_file(*name, content); !added)
      return std::unexpected(std::string(added.error().what()));
  }
}

std::expected<void, std::string> write_merged(const fs::path& client_jar, const fs::path& mod_zip,
                                              const fs::path& path) {
  auto writer = archive::ZipWriter::create(path);
  if (!writer) return std::unexpected(std::string(writer.error().what()));
  std::set<std::string> written;
  std::uint64_t total = 0;
  // The mod's entries first: the client's of the same name are then left out.
  for (const fs::path* source : {&mod_zip, &client_jar}) {
    if (auto copied = copy_entries(*source, *writer, written, total); !copied) return copied;
  }
  if (auto finished = writer->finish(); !finished)
    return std::unexpected(std::string(finished.error().what()));
  return {};
}

}  // namespace

std::expected<void, std::string> write_jar_mod(const fs::path& client_jar, const fs::path& mod_zip,
                                               const fs::path& target) {
  std::error_code ec;
  fs::create_directories(target.parent_path(), ec);
  if (ec)
    return std::unexpected(
        fmt::format("Failed to create {}: {}", target.parent_path().string(), ec.message()));
  const fs::path temporary = platform::temporary_path_beside(target);
  auto merged = write_merged(client_jar, mod_zip, temporary);
  if (merged) {
    // Both paths lie in the same folder, so the rename does not have to cross file systems.
    fs::rename(temporary, target, ec);
    if (ec)
      merged =
          std::unexpected(fmt::format("Failed to write {}: {}", target.string(), ec.message()));
  }
  // Covers a failed merge as well as a failed rename. The result of the removal is not looked at,
  // so the first error is the one returned.
  if (!merged) fs::remove(temporary, ec);
  return merged;
}

}  // namespace fernwick::game::loaders
