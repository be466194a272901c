#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "archive/archive_entry.h"
#include "archive/archive_error.h"

namespace fernwick::archive {

/// Reads a ZIP file (jars included) entry by entry through libarchive's seekable ZIP reader,
/// which trusts the central directory and reads deflate, zstd, xz and lzma entries. Blocking:
/// call it on the blocking pool. Entries come in archive order; the data of the current entry
/// may be read once, before moving on.
class ZipReader {
 public:
  /// Opens the file and finds its central directory; fails when the file is no ZIP archive.
  static std::expected<ZipReader, ArchiveError> open(const std::filesystem::path& path);

  ZipReader(ZipReader&&) noexcept;
  ZipReader& operator=(ZipReader&&) noexcept;
  ~ZipReader();

  /// The next entry, nothing after the last one, or the error that stopped the reading.
  std::expected<std::optional<ArchiveEntry>, ArchiveError> next();

  /// What reading the data of the current entry ended with.
  enum class DataEnd : std::uint8_t { Complete, OverLimit, Stopped };

  /// Hands the decompressed data of the current entry to `piece` as it is inflated, counting the
  /// bytes that really come out (never the announced size): more than `limit` bytes end the
  /// reading with OverLimit before the piece that crosses it is handed on. A piece answering
  /// false ends it with Stopped.
  std::expected<DataEnd, ArchiveError> read_data(
      std::uint64_t limit, const std::function<bool(std::string_view)>& piece);

  /// The archive's file, for error texts.
  [[nodiscard]] const std::filesystem::path& path() const;

 private:
  struct State;
  explicit ZipReader(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace fernwick::archive
