/*
 * Unpacks a ZIP file entry by entry below a target folder. extract_archive() opens the reader and
 * hands it to an Extraction, whose run() pulls entries and sends each through visit(), which
 * refuses it, passes it over, makes a folder or calls write_file(). Refusals go into the report
 * and the run goes on; read and write errors end it. The report and the byte total are shared by
 * the entries of one run.
 */
#include "archive/extract_archive.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>

#include <fmt/format.h>

#include "archive/zip_reader.h"
#include "platform/atomic_file.h"

namespace fernwick::archive {
namespace fs = std::filesystem;

namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

ArchiveError write_error(const fs::path& path, const std::string& reason) {
  return ArchiveError(fmt::format("Failed to write {}: {}", path.string(), reason));
}

// Serves a single run, since run() moves the report out. The reader and the options are held by
// reference and must outlive it.
class Extraction {
 public:
  Extraction(ZipReader& reader, fs::path target, const ExtractOptions& options)
      : reader_(reader), target_(std::move(target)), options_(options) {}

  std::expected<ExtractReport, ArchiveError> run() {
    std::error_code ec;
    fs::create_directories(target_, ec);
    if (ec) return std::unexpected(write_error(target_, ec.message()));
    for (;;) {
      auto entry = reader_.next();
      if (!entry) return std::unexpected(std::move(entry.error()));
      if (!*entry) return std::move(report_);
      if (auto failed = visit(**entry); !failed) return std::unexpected(std::move(failed.error()));
    }
  }

 private:
  std::expected<void, ArchiveError> visit(const ArchiveEntry& entry) {
    auto relative = checked_entry_path(entry.name);
    if (!relative) return refuse(entry, relative.error());
    if (entry.kind == EntryKind::Link) return refuse(entry, Refusal::Link);
    if (entry.kind == EntryKind::Other) return refuse(entry, Refusal::NotAFile);
    if (entry.kind == EntryKind::Directory) return make_folder(entry, *relative);
    std::optional<fs::path> placed =
        options_.place ? options_.place(*relative) : std::optional(*relative);
    if (!placed) return {};
    // place() may return any path, so its answer goes through the same guard as a name from the
    // archive.
    auto checked = checked_entry_path(placed->generic_string());
    if (!checked) return refuse(entry, checked.error());
    if (passes_through_link(target_, *checked)) return refuse(entry, Refusal::EscapesTarget);
    const fs::path destination = target_ / *checked;
    std::error_code ec;
    // symlink_status() does not follow links, so a dangling link at the destination also counts as
    // something already there.
    if (!options_.overwrite && (fs::exists(fs::symlink_status(destination, ec)))) return {};
    return write_file(entry, destination);
  }

  std::expected<void, ArchiveError> make_folder(const ArchiveEntry& entry,
                                                const fs::path& relative) {
    // With place set, folders appear only as parents of the files written.
    if (options_.place) return {};
    // passes_through_link() skips the last component; the added "x" makes it inspect the folder
    // itself.
    if (passes_through_link(target_, relative / "x")) return refuse(entry, Refusal::EscapesTarget);
    std::error_code ec;
    fs::create_directories(target_ / relative, ec);
    if (ec) return std::unexpected(write_error(target_ / relative, ec.message()));
    return {};
  }

  std::expected<void, ArchiveError> write_file(const ArchiveEntry& entry,
                                               const fs::path& destination) {
    std::error_code ec;
    fs::create_directories(destination.parent_path(), ec);
    if (ec) return std::unexpected(write_error(destination.parent_path(), ec.message()));
    const fs::path temporary = platform::temporary_path_beside(destination);
    // The x mode makes fopen() fail if the name already exists, so no existing file is overwritten
    // here.
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(temporary.c_str(), "wbx"));
    if (!file) return std::unexpected(write_error(temporary, std::strerror(errno)));
    // The inner min keeps the subtraction from wrapping. With 3.5 GiB of 4 GiB used, room is 0.5
    // GiB, which then wins over an entry limit of 1 GiB.
    const std::uint64_t room = options_.max_total_size - std::min(options_.max_total_size, total_);
    const std::uint64_t limit = std::min(options_.max_entry_size, room);
    bool written = true;
    std::uint64_t size = 0;
    auto end = reader_.read_data(limit, [&](std::string_view piece) {
      written = std::fwrite(piece.data(), 1, piece.size(), file.get()) == piece.size();
      size += piece.size();
      return written;
    });
    // Closing flushes buffered bytes, so a full disk may show only here; release() keeps the
    // unique_ptr from closing the file again.
    const bool closed = std::fclose(file.release()) == 0;
    auto discard = [&] { fs::remove(temporary, ec); };
    if (!end) return discard(), std::unexpected(std::move(end.error()));
    if (*end == ZipReader::DataEnd::OverLimit) return discard(), refuse(entry, Refusal::OverLimit);
    if (!written || !closed)
      return discard(), std::unexpected(write_error(destination, std::strerror(errno)));
    fs::rename(temporary, destination, ec);
    if (ec) return discard(), std::unexpected(write_error(destination, ec.message()));
    // Counted only after the rename, so a refused entry uses up none of the total.
    total_ += size;
    report_.written.push_back(destination);
    return {};
  }

  // The success result lets run() go on to the next entry.
  std::expected<void, ArchiveError> refuse(const ArchiveEntry& entry, Refusal reason) {
    report_.refused.push_back({entry.name, reason});
    return {};
  }

  ZipReader& reader_;
  fs::path target_;
  const ExtractOptions& options_;
  ExtractReport report_;
  std::uint64_t total_ = 0;
};

}  // namespace

std::expected<ExtractReport, ArchiveError> extract_archive(const fs::path& archive,
                                                           const fs::path& target,
                                                           const ExtractOptions& options) {
  auto reader = ZipReader::open(archive);
  if (!reader) return std::unexpected(std::move(reader.error()));
  return Extraction(*reader, target, options).run();
}

}  // namespace fernwick::archive
