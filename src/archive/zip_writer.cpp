/*
 * Builds a ZIP file through one libarchive write handle. create() configures the handle and opens
 * the file, add_file() writes a header and then the whole content, and finish() closes the
 * archive. The calls must come in that order, and a failed one is reported with the handle's own
 * error text.
 */
#include "archive/zip_writer.h"

#include <string>

#include <archive.h>
#include <archive_entry.h>
#include <fmt/format.h>

namespace fernwick::archive {
namespace fs = std::filesystem;

namespace {

// Freeing a handle that is still open also closes it, but the result is dropped here; only
// finish() reports a failed close.
struct WriterFree {
  void operator()(struct archive* handle) const { archive_write_free(handle); }
};
struct EntryFree {
  void operator()(struct archive_entry* entry) const { archive_entry_free(entry); }
};

}  // namespace

struct ZipWriter::State {
  fs::path path;
  std::unique_ptr<struct archive, WriterFree> handle;

  ArchiveError error(std::string_view step) const {
    const char* text = archive_error_string(handle.get());
    return ArchiveError(fmt::format("Failed to {} {}: {}", step, path.string(),
                                    text != nullptr ? text : "the ZIP writer failed"));
  }
};

ZipWriter::ZipWriter(std::unique_ptr<State> state) : state_(std::move(state)) {}
ZipWriter::ZipWriter(ZipWriter&&) noexcept = default;
ZipWriter& ZipWriter::operator=(ZipWriter&&) noexcept = default;
ZipWriter::~ZipWriter() = default;

std::expected<ZipWriter, ArchiveError> ZipWriter::create(const fs::path& path) {
  auto state = std::make_unique<State>();
  state->path = path;
  state->handle.reset(archive_write_new());
  if (!state->handle)
    return std::unexpected(
        ArchiveError(fmt::format("Failed to write {}: out of memory", path.string())));
  archive_write_set_format_zip(state->handle.get());
  // The "zip:" prefix addresses the format module, so the format has to be set first, and both
  // before the file is opened.
  archive_write_set_options(state->handle.get(), "zip:compression=deflate");
  if (archive_write_open_filename(state->handle.get(), path.c_str()) != ARCHIVE_OK)
    return std::unexpected(state->error("write"));
  return ZipWriter(std::move(state));
}

std::expected<void, ArchiveError> ZipWriter::add_file(std::string_view name,
                                                      std::string_view content) {
  std::unique_ptr<struct archive_entry, EntryFree> entry(archive_entry_new());
  // A string_view need not end in a null character, which libarchive's pathname setter relies on.
  const std::string pathname(name);
  archive_entry_set_pathname(entry.get(), pathname.c_str());
  archive_entry_set_filetype(entry.get(), AE_IFREG);
  archive_entry_set_perm(entry.get(), 0644);
  // The size goes into the header, ahead of the data it announces.
  archive_entry_set_size(entry.get(), static_cast<la_int64_t>(content.size()));
  if (archive_write_header(state_->handle.get(), entry.get()) != ARCHIVE_OK)
    return std::unexpected(state_->error("write"));
  // The header alone makes an empty entry. Otherwise a short count and a negative error code both
  // differ from the content's size; the signed cast keeps that comparison sound.
  if (!content.empty() &&
      archive_write_data(state_->handle.get(), content.data(), content.size()) !=
          static_cast<la_ssize_t>(content.size()))
    return std::unexpected(state_->error("write"));
  return {};
}

std::expected<void, ArchiveError> ZipWriter::finish() {
  // Closing writes out what is still pending, so a full disk may show up only here.
  if (archive_write_close(state_->handle.get()) != ARCHIVE_OK)
    return std::unexpected(state_->error("write"));
  return {};
}

}  // namespace fernwick::archive
