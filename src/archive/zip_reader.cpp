/*
 * Pulls entries out of a ZIP file through one libarchive handle, which open() creates and the
 * reader's state owns. next() moves that handle to the following header and copies what it says
 * into an ArchiveEntry; read_data() then drains the entry the handle stands on, so it belongs
 * after a next() that gave one. A failed libarchive call becomes an ArchiveError built from the
 * text the handle holds at that moment.
 */
#include "archive/zip_reader.h"

#include "archive/archive_read_handle.h"

#include <array>

#include <archive.h>
#include <archive_entry.h>
#include <fmt/format.h>

namespace fernwick::archive {
namespace fs = std::filesystem;

namespace {

// Tests for a hard link before the file type, because an entry with a link target can still report
// itself as a regular file.
EntryKind kind_of(struct archive_entry* entry) {
  if (archive_entry_hardlink(entry) != nullptr) return EntryKind::Link;
  switch (archive_entry_filetype(entry)) {
    case AE_IFREG: return EntryKind::File;
    case AE_IFDIR: return EntryKind::Directory;
    case AE_IFLNK: return EntryKind::Link;
    default: return EntryKind::Other;
  }
}

}  // namespace

struct ZipReader::State {
  fs::path path;
  std::unique_ptr<struct archive, ArchiveFree> handle;

  ArchiveError error(std::string_view step) const {
    const char* text = archive_error_string(handle.get());
    return ArchiveError(fmt::format("Failed to {} {}: {}", step, path.string(),
                                    text != nullptr ? text : "not a readable ZIP archive"));
  }
};

ZipReader::ZipReader(std::unique_ptr<State> state) : state_(std::move(state)) {}
ZipReader::ZipReader(ZipReader&&) noexcept = default;
ZipReader& ZipReader::operator=(ZipReader&&) noexcept = default;
ZipReader::~ZipReader() = default;

std::expected<ZipReader, ArchiveError> ZipReader::open(const fs::path& path) {
  auto state = std::make_unique<State>();
  state->path = path;
  state->handle.reset(archive_read_new());
  // Handled apart from error(), which needs a live handle to ask for its text.
  if (!state->handle)
    return std::unexpected(
        ArchiveError(fmt::format("Failed to open {}: out of memory", path.string())));
  archive_read_support_format_zip_seekable(state->handle.get());
  if (archive_read_open_filename(state->handle.get(), path.c_str(), kBlockSize) != ARCHIVE_OK) {
    return std::unexpected(state->error("open"));
  }
  return ZipReader(std::move(state));
}

std::expected<std::optional<ArchiveEntry>, ArchiveError> ZipReader::next() {
  struct archive_entry* entry = nullptr;
  const int status = archive_read_next_header(state_->handle.get(), &entry);
  if (status == ARCHIVE_EOF) return std::nullopt;
  // A warning still delivers a usable header, so only the codes below ARCHIVE_WARN end the
  // reading.
  if (status < ARCHIVE_WARN) return std::unexpected(state_->error("read"));
  ArchiveEntry result;
  const char* name = archive_entry_pathname(entry);
  result.name = name != nullptr ? name : "";
  result.kind = kind_of(entry);
  // An entry that states no size leaves `size` at its default.
  if (archive_entry_size_is_set(entry) != 0 && archive_entry_size(entry) >= 0) {
    result.size = static_cast<std::uint64_t>(archive_entry_size(entry));
  }
  return result;
}

std::expected<ZipReader::DataEnd, ArchiveError> ZipReader::read_data(
    std::uint64_t limit, const std::function<bool(std::string_view)>& piece) {
  std::array<char, kBlockSize> buffer{};
  std::uint64_t total = 0;
  for (;;) {
    const la_ssize_t got = archive_read_data(state_->handle.get(), buffer.data(), buffer.size());
    if (got < 0) return std::unexpected(state_->error("read"));
    if (got == 0) return DataEnd::Complete;
    total += static_cast<std::uint64_t>(got);
    // With a limit of 10, a first piece of 10 bytes is handed on; one more byte makes 11 and ends
    // the reading.
    if (total > limit) return DataEnd::OverLimit;
    if (!piece(std::string_view(buffer.data(), static_cast<std::size_t>(got))))
      return DataEnd::Stopped;
  }
}

const fs::path& ZipReader::path() const { return state_->path; }

}  // namespace fernwick::archive
