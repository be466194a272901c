#pragma once

#include <expected>
#include <filesystem>
#include <memory>
#include <string_view>

#include "archive/archive_error.h"

namespace fernwick::archive {

/// Writes a new ZIP file (a jar) entry by entry through libarchive's writer, deflated. Blocking.
/// The file is complete only once finish() succeeded; callers write to a temporary name.
class ZipWriter {
 public:
  /// Creates (or truncates) the file.
  static std::expected<ZipWriter, ArchiveError> create(const std::filesystem::path& path);

  ZipWriter(ZipWriter&&) noexcept;
  ZipWriter& operator=(ZipWriter&&) noexcept;
  ~ZipWriter();

  /// Appends a file entry named exactly `name` holding `content`.
  std::expected<void, ArchiveError> add_file(std::string_view name, std::string_view content);
  /// Writes the central directory and closes the file.
  std::expected<void, ArchiveError> finish();

 private:
  struct State;
  explicit ZipWriter(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace fernwick::archive
