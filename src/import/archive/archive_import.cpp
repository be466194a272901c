#include "import/archive/archive_import.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fstream>
#include <mutex>
#include <random>
#include <set>
#include <span>
#include <system_error>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "archive/entry_guard.h"
#include "archive/zip_directory.h"
#include "core/fork_join.h"
#include "core/log.h"
#include "import/archive/format_probe.h"
#include "import/instance/import_error.h"
#include "import/sources/reader_source.h"
#include "util/text/utf8.h"

namespace fernwick::import::archive {
namespace fs = std::filesystem;
using instance::ImportError;
using instance::ImportPhase;
using instance::ImportProgress;

namespace {

spdlog::logger& logger() { return log::logger("installation::import::archive"); }

struct FileToExtract {
  std::string name;    ///< the entry's name as stored (the directory's key)
  fs::path target;     ///< inside the temporary folder
  std::uint64_t size;  ///< announced; the entry may not inflate past it
};

// The temporary folders of the imports running in this process: never taken for leftovers.
std::mutex live_folders_mutex;
std::set<fs::path> live_folders;

bool is_live(const fs::path& folder) {
  std::lock_guard lock(live_folders_mutex);
  return live_folders.contains(folder);
}

// ".tmp" and six letters and digits, made once and never taken over, marked as an archive
// import's own so that what a killed import leaves can be told from anyone else's ".tmp" folder.
fs::path make_temporary_folder(const fs::path& parent) {
  constexpr std::string_view kAlphabet =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device random;
  std::uniform_int_distribution<std::size_t> pick(0, kAlphabet.size() - 1);
  std::error_code ec;
  for (int attempt = 0; attempt < 16; ++attempt) {
    std::string name = ".tmp";
    for (int i = 0; i < 6; ++i) name += kAlphabet[pick(random)];
    const fs::path folder = parent / name;
    if (fs::create_directory(folder, ec)) {
      {
        std::lock_guard lock(live_folders_mutex);
        live_folders.insert(folder);
      }
      std::ofstream marker(folder / kTemporaryFolderMarker, std::ios::binary);
      if (!marker) {
        fs::remove_all(folder, ec);
        std::lock_guard lock(live_folders_mutex);
        live_folders.erase(folder);
        throw ImportError(fmt::format("Failed to create temp directory: {}",
                                      std::generic_category().message(errno)));
      }
      return folder;
    }
    if (ec) break;
  }
  throw ImportError(fmt::format("Failed to create temp directory: {}",
                                ec ? ec.message() : std::string("no free name")));
}

// Removes the temporary folder and says "done", however the import ends.
class TemporaryFolder {
 public:
  TemporaryFolder(fs::path folder, std::function<void()> done)
      : folder_(std::move(folder)), done_(std::move(done)) {}
  ~TemporaryFolder() {
    if (done_) done_();
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
    std::lock_guard lock(live_folders_mutex);
    live_folders.erase(folder_);
  }
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;
  const fs::path& path() const { return folder_; }

 private:
  fs::path folder_;
  std::function<void()> done_;
};

class Extraction {
 public:
  Extraction(const fs::path& archive, const std::string& operation_id,
             const cancellation::CancelToken& token, const ArchiveImport& how, std::uint32_t total)
      : archive_(archive), operation_id_(operation_id), token_(token), how_(how), total_(total) {}

  // One chunk, with a reader of its own.
  void run(std::span<const FileToExtract> chunk) {
    auto directory = ::fernwick::archive::ZipDirectory::open(archive_);
    if (!directory) {
      logger().warn("Failed to reopen archive {}: {}", archive_.string(), directory.error().what());
      missing_ += chunk.size();
      return;
    }
    for (std::size_t i = 0; i < chunk.size(); ++i) {
      if (token_.is_cancelled()) {
        missing_ += chunk.size() - i;
        return;
      }
      if (!extract_one(*directory, chunk[i])) ++missing_;
      const std::uint32_t done = ++extracted_;
      if (done % 20 == 0 || done == total_) {
        report(done);
      }
    }
  }

  std::uint64_t missing() const { return missing_; }

 private:
  bool extract_one(::fernwick::archive::ZipDirectory& directory, const FileToExtract& file) {
    const int fd =
        ::open(file.target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
      logger().warn("Failed to create file: {}", file.target.string());
      return false;
    }
    bool written = true;
    auto streamed = directory.stream(file.name, file.size, [&](std::string_view piece) {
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
    ::close(fd);
    std::string failure;
    if (!streamed) {
      failure = streamed.error().what();
    } else if (!*streamed) {
      failure = "no such file entry";
    } else if (**streamed == ::fernwick::archive::ZipDirectory::StreamEnd::OverLimit) {
      failure = "it inflates past its announced size";
    } else if (!written) {
      failure = std::error_code(errno, std::generic_category()).message();
    }
    if (failure.empty()) return true;
    logger().warn("Failed to extract to {}: {}", file.target.string(), failure);
    std::error_code ignored;
    fs::remove(file.target, ignored);
    return false;
  }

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
// links and special entries are passed over with a warning. Answers the entries refused as
// bombs, which count as missing. Throws when the archive is too large as a whole.
std::uint64_t plan_extraction(const std::vector<::fernwick::archive::ZipDirectory::Listed>& entries,
                              const fs::path& temporary, const cancellation::CancelToken& token,
                              const ArchiveImport& how, std::set<fs::path>& folders,
                              std::vector<FileToExtract>& files) {
  if (entries.size() > how.limits.max_entries) {
    throw ImportError(fmt::format("The archive holds {} entries, more than the {} an import takes",
                                  entries.size(), how.limits.max_entries));
  }
  std::uint64_t announced = 0;
  std::uint64_t missing = 0;
  for (const auto& [entry, packed] : entries) {
    if (token.is_cancelled()) throw ImportError("cancelled");
    const auto relative = ::fernwick::archive::checked_entry_path(entry.name);
    if (!relative) {
      logger().warn("Skipping archive entry {}: {}", entry.name,
                    ::fernwick::archive::refusal_text(relative.error()));
      continue;
    }
    const fs::path target = temporary / *relative;
    if (entry.kind == ::fernwick::archive::EntryKind::Directory || entry.name.ends_with('\\')) {
      folders.insert(target);
      continue;
    }
    if (entry.kind != ::fernwick::archive::EntryKind::File) {
      logger().warn("Skipping archive entry {}: {}", entry.name,
                    ::fernwick::archive::refusal_text(::fernwick::archive::Refusal::Link));
      continue;
    }
    const std::uint64_t size = entry.size.value_or(0);
    if (size > how.limits.ratio_floor &&
        size / std::max<std::uint64_t>(packed, 1) > how.limits.max_ratio) {
      logger().warn("Skipping archive entry {}: it would unpack {} bytes from {}", entry.name, size,
                    packed);
      ++missing;
      continue;
    }
    announced += size;
    if (announced > how.limits.max_total_bytes) {
      throw ImportError(
          fmt::format("The archive unpacks to more than {} bytes", how.limits.max_total_bytes));
    }
    folders.insert(target.parent_path());
    files.push_back({entry.name, target, size});
  }
  return missing;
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
  TemporaryFolder temporary(make_temporary_folder(game_dir),
                            [&] { emit(how, operation_id, 0, 0, ImportPhase::kDone); });

  std::set<fs::path> folders;
  std::vector<FileToExtract> files;
  std::uint64_t missing = 0;
  {
    auto directory = ::fernwick::archive::ZipDirectory::open(archive);
    if (!directory)
      throw ImportError(fmt::format("Failed to read archive: {}", directory.error().what()));
    emit(how, operation_id, 0, 0, ImportPhase::kReading);
    missing = plan_extraction(directory->entries(), temporary.path(), token, how, folders, files);
  }
  for (const fs::path& folder : folders) {
    fs::create_directories(folder, ec);
    if (ec) logger().warn("Failed to create {}: {}", folder.string(), ec.message());
  }

  const std::uint32_t total = instance::capped_count(files.size());
  emit(how, operation_id, 0, total, ImportPhase::kExtracting);
  Extraction extraction(archive, operation_id, token, how, total);
  const unsigned workers =
      how.workers != 0 ? how.workers : std::max(1u, std::thread::hardware_concurrency());
  const std::size_t chunk = std::max<std::size_t>(1, (files.size() + workers - 1) / workers);
  {
    TaskGroup group(ForkJoinPool::shared());
    for (std::size_t start = 0; start < files.size(); start += chunk) {
      const std::span<const FileToExtract> slice(files.data() + start,
                                                 std::min(chunk, files.size() - start));
      group.spawn([&extraction, slice] { extraction.run(slice); });
    }
    group.wait();
  }
  if (token.is_cancelled()) throw ImportError("cancelled");
  missing += extraction.missing();
  if (missing > 0) {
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
  auto made = installation::create_installation_from_instance(
      how.context, format->reader->to_installation(*read), *read,
      [&](const installations::registry::Installation& record,
          const installation::ImportTarget& target) {
        format->reader->after_import(record, instance_folder, target);
      },
      true, true);
  return std::move(made.installation);
}

void remove_killed_import_folders(const fs::path& game_dir) {
  std::error_code ec;
  for (fs::directory_iterator it(game_dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    std::error_code kind;
    if (!name.starts_with(".tmp") || it->is_symlink(kind) || !it->is_directory(kind)) continue;
    const fs::path marker = it->path() / kTemporaryFolderMarker;
    if (!fs::is_regular_file(fs::symlink_status(marker, kind)) || is_live(it->path())) continue;
    std::error_code removed;
    fs::remove_all(it->path(), removed);
    if (removed) {
      logger().warn("Failed to remove {}, left by an archive import that was cut short: {}",
                    it->path().string(), removed.message());
    } else {
      logger().info("Removed {}, left by an archive import that was cut short",
                    it->path().string());
    }
  }
}

}  // namespace fernwick::import::archive
