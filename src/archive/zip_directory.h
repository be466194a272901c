#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <functional>
#include <vector>
#include "archive/archive_entry.h"
#include "archive/archive_error.h"

namespace fernwick::archive {

/// What a capped read of one entry gave: the first bytes of its inflated data, and whether that
/// is all of it.
struct EntryContent {
  std::string data;
  bool whole = true;  ///< false: the entry holds more than the cap, `data` is its first part
};

/// The file entries of a ZIP file (jars included) as its central directory lists them, for
/// reading a few named entries: the file is opened once, its directory read once, and an entry
/// is inflated only when asked for, through libarchive (deflate, zstd, xz, lzma and the rest).
/// Walking an archive with libarchive instead turns the DOS time of every entry into a local
/// time (mktime, under the C library's time-zone lock), which costs more than the metadata
/// itself; here only the entries read have theirs converted. Blocking; one object serves one
/// thread at a time.
class ZipDirectory {
 public:
  /// Reads the central directory; fails when the file is no regular file or no ZIP archive.
  static std::expected<ZipDirectory, ArchiveError> open(const std::filesystem::path& path);

  ZipDirectory(ZipDirectory&&) noexcept;
  ZipDirectory& operator=(ZipDirectory&&) noexcept;
  ~ZipDirectory();

  /// Every entry in archive order (folders, links and files alike), names as stored, with the
  /// uncompressed and compressed sizes the directory states.
  struct Listed {
    ArchiveEntry entry;
    std::uint64_t compressed_size = 0;
  };
  [[nodiscard]] const std::vector<Listed>& entries() const;

  /// Whether the directory lists a file entry of exactly this name (case counts). Folders and
  /// links are no file entries.
  bool has_file(std::string_view name) const;

  /// At most `cap` bytes of the inflated data of the first file entry named `name`, counted as
  /// they inflate (a small entry that inflates hugely costs no more than the cap); nothing when
  /// there is no such file entry.
  std::expected<std::optional<EntryContent>, ArchiveError> read(std::string_view name,
                                                                std::uint64_t cap);

  /// How streaming an entry ended.
  enum class StreamEnd : std::uint8_t { Complete, OverLimit, Stopped };

  /// Hands the inflated data of the first file entry named `name` to `piece` as it inflates,
  /// counting the bytes that really come out: more than `cap` ends with OverLimit before the
  /// piece that crosses it; a piece answering false ends with Stopped. Nothing when there is no
  /// such file entry.
  std::expected<std::optional<StreamEnd>, ArchiveError> stream(
      std::string_view name, std::uint64_t cap, const std::function<bool(std::string_view)>& piece);

  /// stream() of the entry at `index` of entries(): an archive may hold two entries of one
  /// name, and this reads the one meant. Nothing when that entry is no file entry.
  std::expected<std::optional<StreamEnd>, ArchiveError> stream_at(
      std::size_t index, std::uint64_t cap, const std::function<bool(std::string_view)>& piece);

  [[nodiscard]] const std::filesystem::path& path() const;

 private:
  struct State;
  explicit ZipDirectory(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace fernwick::archive
