/*
 * Imports an exported game instance from a zip archive as a new installation. The archive's
 * directory is first turned into a plan of folders and files, with the entry count and the
 * declared sizes checked against a budget; parallel workers then unpack the files into a marked
 * temporary folder. The workers share one extraction object whose atomic counters hold progress
 * and failures, and each task opens its own reader. Once all have finished, the format is probed
 * and the unpacked files are handed to the installation code. Failures found here are thrown as
 * ImportError.
 */
#include "import/archive/archive_import.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <system_error>
#include <vector>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "archive/entry_guard.h"
#include "archive/zip_directory.h"
#include "core/fork_join.h"
#include "core/log.h"
#include "core/usable_cores.h"
#include "import/archive/format_probe.h"
#include "import/instance/import_error.h"
#include "import/sources/reader_source.h"
#include "util/file/marked_folder.h"
#include "util/text/utf8.h"

namespace fernwick::import::archive {
namespace fs = std::filesystem;
namespace zip = ::fernwick::archive;
using instance::ImportError;
using instance::ImportPhase;
using instance::ImportProgress;

namespace {

spdlog::logger& logger() { return log::logger("installation::import::archive"); }

// Used both to make a temporary folder and to find leftovers of a killed run, together with the
// marker name. If one side changed alone, leftovers would no longer be recognised.
constexpr std::string_view kTemporaryPrefix = ".tmp";

struct FileToExtract {
  std::size_t index;   ///< the entry's place in the archive's directory
  fs::path target;     ///< inside the temporary folder
  std::uint64_t size;  ///< declared; the entry may not inflate past it
};

// The temporary folder, marked as an archive import's own; says "done" and goes however the
// import ends.
class TemporaryFolder {
 public:
  // The folder is made before the callback is stored. When making it throws, the destructor does
  // not run, so no "done" is reported for an import that got no folder.
  TemporaryFolder(const fs::path& parent, std::function<void()> done)
      : folder_(make(parent)), done_(std::move(done)) {}
  ~TemporaryFolder() {
    if (done_) done_();
  }
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;
  const fs::path& path() const { return folder_->path(); }

 private:
  static std::unique_ptr<util::file::MarkedFolder> make(const fs::path& parent) {
    try {
      return std::make_unique<util::file::MarkedFolder>(parent, kTemporaryPrefix,
                                                        kTemporaryFolderMarker);
    } catch (const std::system_error& e) {
      throw ImportError(fmt::format("Failed to create temp directory: {}", e.code().message()));
    }
  }

  std::unique_ptr<util::file::MarkedFolder> folder_;
  std::function<void()> done_;
};

// One object serves all the workers at once: run is called concurrently with chunks that do not
// overlap, and the two atomics are the only members that change.
class Extraction {
 public:
  Extraction(const fs::path& archive, const std::string& operation_id,
             const cancellation::CancelToken& token, const ArchiveImport& how, std::uint32_t total)
      : archive_(archive), operation_id_(operation_id), token_(token), how_(how), total_(total) {}

  // One chunk, with a reader of its own.
  void run(std::span<const FileToExtract> chunk) {
    auto directory = zip::ZipDirectory::open(archive_);
    if (!directory) {
      logger().warn("Failed to reopen archive {}: {}", archive_.string(), directory.error().what());
      missing_ += chunk.size();
      return;
    }
    for (std::size_t i = 0; i < chunk.size(); ++i) {
      if (token_.is_cancelled()) {
        // Counts this file and the rest of the chunk: stopping at i = 4 of 10 adds 6.
        missing_ += chunk.size() - i;
        return;
      }
      if (!extract_one(*directory, chunk[i])) ++missing_;
      // Counts files tried, failed ones included. Each increment yields a different number, so a
      // step is reported by one worker only: 45 files give reports at 20, 40 and 45, though two
      // workers may deliver them out of order.
      const std::uint32_t done = ++extracted_;
      if (done % 20 == 0 || done == total_) {
        report(done);
      }
    }
  }

  std::uint64_t missing() const { return missing_; }

 private:
  // Returns true only when the whole entry has been written. On a failure after the file was
  // opened, the partial file is removed, and the caller counts it as missing.
  bool extract_one(zip::ZipDirectory& directory, const FileToExtract& file) {
    // O_NOFOLLOW refuses a symbolic link standing at the target itself, so the write is not led
    // elsewhere through it.
    const int fd =
        ::open(file.target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
      logger().warn("Failed to create file: {}", file.target.string());
      return false;
    }
    bool written = true;
    // A cancel stops the entry being unpacked, however large it is.
    auto streamed = directory.stream_at(file.index, file.size, [&](std::string_view piece) {
      if (token_.is_cancelled()) return false;
      while (!piece.empty()) {
        const ssize_t put = ::write(fd, piece.data(), piece.size());
        if (put < 0) {
          if (errno == EINTR) continue;
          written = false;
          return false;
        }
        piece.remove_prefix(static_cast<std::size_t>(put));
      }
      return true;
    });
    // Read before close, which can set errno itself; used only when a write failed.
    const int write_error = errno;
    ::close(fd);
    // The order of the tests matters. A failed write also ends the stream as Stopped, so it is
    // tested first; otherwise a full disk would be reported as "cancelled".
    std::string failure;
    if (!streamed) {
      failure = streamed.error().what();
    } else if (!*streamed) {
      failure = "no such file entry";
    } else if (**streamed == zip::ZipDirectory::StreamEnd::OverLimit) {
      failure = "it inflates past its declared size";
    } else if (!written) {
      failure = std::error_code(write_error, std::generic_category()).message();
    } else if (**streamed == zip::ZipDirectory::StreamEnd::Stopped) {
      failure = "cancelled";
    }
    if (failure.empty()) return true;
    if (!token_.is_cancelled())
      logger().warn("Failed to extract to {}: {}", file.target.string(), failure);
    std::error_code ignored;
    fs::remove(file.target, ignored);
    return false;
  }

  // Called on worker threads, so the progress sink may be entered by several at once.
  void report(std::uint32_t current) {
    if (how_.progress)
      how_.progress(ImportProgress{operation_id_, current, total_, ImportPhase::kExtracting});
  }

  const fs::path& archive_;
  const std::string& operation_id_;
  const cancellation::CancelToken& token_;
  const ArchiveImport& how_;
  const std::uint32_t total_;
  std::atomic<std::uint32_t> extracted_{0};
  std::atomic<std::uint64_t> missing_{0};
};

void emit(const ArchiveImport& how, const std::string& id, std::uint32_t current,
          std::uint32_t total, ImportPhase phase) {
  if (how.progress) how.progress(ImportProgress{id, current, total, phase});
}

// Lists what to extract: the folders to make and the files, in archive order; hostile names,
// links and special entries are passed over with a warning, and of two entries that unpack to
// one place the later is kept. Throws when the archive breaks its budget.
void plan_extraction(const zip::ZipDirectory& directory, std::uint64_t archive_bytes,
                     const fs::path& temporary, const cancellation::CancelToken& token,
                     const ArchiveImport& how, std::set<fs::path>& folders,
                     std::vector<FileToExtract>& files) {
  const auto& entries = directory.entries();
  if (entries.size() > how.limits.max_entries) {
    throw ImportError(fmt::format("The archive holds {} entries, more than the {} an import takes",
                                  entries.size(), how.limits.max_entries));
  }
  std::vector<zip::DeclaredEntry> declared;
  std::map<fs::path, std::size_t> file_at;  // target -> its place in `files`
  for (std::size_t index = 0; index < entries.size(); ++index) {
    if (token.is_cancelled()) throw ImportError("cancelled");
    const auto& [entry, packed] = entries[index];
    const auto relative = zip::checked_entry_path(entry.name);
    if (!relative) {
      logger().warn("Skipping archive entry {}: {}", entry.name,
                    zip::refusal_text(relative.error()));
      continue;
    }
    const fs::path target = temporary / *relative;
    if (entry.kind == zip::EntryKind::Directory || entry.name.ends_with('\\')) {
      folders.insert(target);
      continue;
    }
    if (entry.kind != zip::EntryKind::File) {
      logger().warn("Skipping archive entry {}: {}", entry.name,
                    zip::refusal_text(zip::Refusal::Link));
      continue;
    }
    // Without a declared size the entry is held to 0 bytes, in the budget and when it is unpacked,
    // so one that does hold data fails as inflating past its size.
    const std::uint64_t size = entry.size.value_or(0);
    declared.push_back({entry.name, size, packed});
    folders.insert(target.parent_path());
    const FileToExtract file{index, target, size};
    // The later entry takes over the earlier one's slot, so a target appears once in the list and
    // two workers do not write the same path. For entries a, b, a the map holds a at 0 and b at 1;
    // the third replaces files[0] and the list stays at two.
    if (const auto [at, added] = file_at.try_emplace(target, files.size()); !added) {
      logger().warn("Two archive entries unpack to {}, keeping the later one", target.string());
      files[at->second] = file;
      continue;
    }
    files.push_back(file);
  }
  if (auto refused = zip::over_budget(declared, archive_bytes, how.limits))
    throw ImportError(std::move(*refused));
}

// Opens the archive as a file first, so that a file that cannot be opened is told from one
// that is no archive.
std::uint64_t open_archive_file(const fs::path& archive) {
  const int fd = ::open(archive.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    throw ImportError(fmt::format("Failed to open archive: {}",
                                  std::error_code(errno, std::generic_category()).message()));
  }
  const off_t size = ::lseek(fd, 0, SEEK_END);
  ::close(fd);
  return size > 0 ? static_cast<std::uint64_t>(size) : 0;
}

}  // namespace

std::string archive_operation_id(const fs::path& archive) {
  return util::text::utf8_lossy(archive.filename().string());
}

installations::registry::Installation import_archive(const fs::path& archive,
                                                     const std::string& operation_id,
                                                     const cancellation::CancelToken& token,
                                                     const ArchiveImport& how) {
  std::error_code ec;
  if (!fs::is_regular_file(archive, ec)) throw ImportError("Path is not a file");
  const fs::path game_dir = how.default_game_dir ? how.default_game_dir() : fs::path(".");
  fs::create_directories(game_dir, ec);
  if (ec) logger().warn("Failed to create {}: {}", game_dir.string(), ec.message());
  // Declared ahead of the remaining work, so that success, error and cancel all pass through its
  // destructor, which reports kDone and lets the folder go.
  const TemporaryFolder temporary(game_dir,
                                  [&] { emit(how, operation_id, 0, 0, ImportPhase::kDone); });

  std::set<fs::path> folders;
  std::vector<FileToExtract> files;
  {
    const std::uint64_t archive_bytes = open_archive_file(archive);
    auto directory = zip::ZipDirectory::open(archive);
    if (!directory)
      throw ImportError(fmt::format("Failed to read archive: {}", directory.error().what()));
    emit(how, operation_id, 0, 0, ImportPhase::kReading);
    plan_extraction(*directory, archive_bytes, temporary.path(), token, how, folders, files);
  }
  // Folders must exist before the workers start, as those only open files. One that cannot be made
  // is logged here; the files meant for it then fail to open and count as missing.
  for (const fs::path& folder : folders) {
    fs::create_directories(folder, ec);
    if (ec) logger().warn("Failed to create {}: {}", folder.string(), ec.message());
  }

  const std::uint32_t total = instance::capped_count(files.size());
  emit(how, operation_id, 0, total, ImportPhase::kExtracting);
  Extraction extraction(archive, operation_id, token, how, total);
  const unsigned workers =
      how.workers != 0 ? how.workers : usable_cores();
  // Rounded up, so there are at most as many slices as workers: 10 files for 4 workers give (10 +
  // 3) / 4 = 3 and slices of 3, 3, 3 and 1. The lower bound of 1 keeps the step from being zero.
  const std::size_t chunk = std::max<std::size_t>(1, (files.size() + workers - 1) / workers);
  {
    TaskGroup group(ForkJoinPool::shared());
    for (std::size_t start = 0; start < files.size(); start += chunk) {
      const std::span<const FileToExtract> slice(files.data() + start,
                                                 std::min(chunk, files.size() - start));
      // The slice is copied but points into files, and extraction is held by reference, so both
      // must stay in place until the wait below returns, and files must not be resized.
      group.spawn([&extraction, slice] { extraction.run(slice); });
    }
    group.wait();
  }
  // Tested before the missing count, because a cancel also leaves files counted as missing and
  // would otherwise read as an extraction failure.
  if (token.is_cancelled()) throw ImportError("cancelled");
  if (const std::uint64_t missing = extraction.missing(); missing > 0) {
    throw ImportError(fmt::format("{} file(s) of the archive could not be extracted", missing));
  }
  emit(how, operation_id, total, total, ImportPhase::kCopying);

  auto format = probe_instance_format(temporary.path());
  if (!format) throw ImportError("Unsupported modpack format");
  logger().info("Importing {} archive {}", format->kind_name, archive.string());
  const fs::path& instance_folder = format->folder;
  // Nothing outside the unpacked folder is read for the instance (launcher-wide icons).
  const fs::path& root = temporary.path();
  const auto read = format->reader->read_instance(root, instance_folder);
  if (!read) {
    throw ImportError(fmt::format("Failed to parse instance: {}", instance_folder.string()));
  }
  // Files are moved rather than copied, since the temporary folder is discarded at the end anyway.
  // That folder and the probed format must stay until this call returns.
  auto made = installation::create_installation_from_instance(
      how.context, format->reader->to_installation(*read), *read,
      [&](const installations::registry::Installation& record,
          const installation::ImportTarget& target) {
        // The last moment a cancel can still leave nothing behind.
        if (token.is_cancelled()) throw ImportError("cancelled");
        format->reader->after_import(record, instance_folder, target);
      },
      {.move_files = true, .require_complete = true, .links_within = {root}});
  return std::move(made.installation);
}

void remove_killed_import_folders(const fs::path& game_dir) {
  for (const auto& removal :
       util::file::remove_marked_leftovers(game_dir, kTemporaryPrefix, kTemporaryFolderMarker)) {
    if (removal.error) {
      logger().warn("Failed to remove {}, left by an archive import that was cut short: {}",
                    removal.folder.string(), removal.error.message());
    } else {
      logger().info("Removed {}, left by an archive import that was cut short",
                    removal.folder.string());
    }
  }
}

}  // namespace fernwick::import::archive
