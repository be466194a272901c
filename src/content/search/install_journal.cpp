#include "content/search/install_journal.h"

#include <mutex>
#include <system_error>
#include <vector>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "content/providers/content_folders.h"
#include "content/providers/content_install.h"
#include "content/providers/provider_error.h"
#include "core/error.h"
#include "core/keyed_lock.h"
#include "core/log.h"
#include "installations/content/content_cache.h"
#include "installations/content/content_folder_ops.h"
#include "net/http/sha1.h"
#include "platform/atomic_file.h"
#include "platform/file_flush.h"
#include "platform/file_read.h"
#include "platform/known_folders.h"
#include "serde/json.h"

namespace fernwick::content::search {
namespace fs = std::filesystem;
namespace providers = content::providers;

namespace {

spdlog::logger& journal_log() { return log::logger("modification::commands::shared"); }

fs::path journals_folder() { return platform::data_dir() / "content-installs"; }

// A journal is a few hundred bytes; anything much longer is none, and is not read whole.
constexpr std::uint64_t kJournalLimit = 1u << 20;

// Held while a journal is written, and while the start decides that a file at a journal's name
// is none and removes it: an install that writes its journal there meanwhile (it has just
// dropped the same file as unusable) must not lose it to that removal.
std::mutex& journal_names() {
  static std::mutex mutex;
  return mutex;
}

// What is at a journal's name: the journal, nothing, or a file that is none (`unusable` says
// why).
struct JournalFile {
  std::optional<InstallJournal> journal;
  std::optional<std::string> unusable;
};

JournalFile read_journal_file(const fs::path& file) {
  auto bytes = platform::read_file_bytes(file, kJournalLimit);
  if (!bytes) {
    // Gone meanwhile: the install that wrote it is done. A link that leads nowhere is none.
    if (bytes.error() == std::errc::no_such_file_or_directory && !platform::is_there(file))
      return {};
    return {.unusable = bytes.error().message()};
  }
  try {
    auto journal = serde::from_json<InstallJournal>(*bytes);
    if (providers::is_plain_file_name(journal.file_name)) return {.journal = std::move(journal)};
    return {.unusable =
                fmt::format("{} is not a plain file name", serde::to_json(journal.file_name))};
  } catch (const serde::Error& e) {
    return {.unusable = e.what()};
  }
}

// The journal at `file`, or nothing: none there, or one that does not read (then dropped, as
// nothing can be finished from it).
std::optional<InstallJournal> read_journal(const fs::path& file) {
  JournalFile read = read_journal_file(file);
  if (read.unusable) {
    journal_log().warn("Dropped the unusable install journal {}: {}", file.string(),
                       *read.unusable);
    drop_install_journal(file);
  }
  return std::move(read.journal);
}

// The files at journals' names that are none, dropped at start: so many can be there (a disk
// gone bad, another program's files) that one line tells of them all.
class UnusableJournals {
 public:
  void drop(const fs::path& file, const std::string& why) {
    std::error_code ec;
    fs::remove(file, ec);
    if (ec) {
      ++kept_;
      return;
    }
    if (dropped_++ == 0) first_ = fmt::format("{}: {}", file.string(), why);
  }

  void tell() const {
    if (dropped_ != 0)
      journal_log().warn("Dropped {} unusable install journals, the first {}", dropped_, first_);
    if (kept_ != 0)
      journal_log().warn("Failed to remove {} unusable install journals in {}", kept_,
                         journals_folder().string());
  }

 private:
  std::size_t dropped_ = 0;
  std::size_t kept_ = 0;
  std::string first_;
};

// The installation's content folder as it is now, when it is still the journal's.
std::optional<fs::path> folder_of(const InstallJournal& journal) {
  try {
    auto folder = providers::content_dir_for_kind(journal.installation_id, journal.content_type);
    if (folder == fs::path(journal.folder)) return folder;
  } catch (const Error&) {
    // the installation is gone
  }
  return std::nullopt;
}

// The size of the regular file at `path` (a link followed), or nothing.
std::optional<std::uint64_t> placed_size(const fs::path& path) {
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  if (ec) return std::nullopt;
  return size;
}

// Whether a placed file of `placed` bytes is the whole download: of the published size, or not
// empty when its source publishes none.
bool is_whole(std::uint64_t placed, std::uint64_t published) {
  return published != 0 ? placed == published : placed != 0;
}

// The journal as it is written: one the start reads whole. What only describes the file in the
// record (its author, icon, website and version, as the page passed them) is left out, the
// longest first, while the journal would be longer; what the start needs to finish or forget
// the install is never left out, and a journal too long without the rest is not written.
std::string journal_text(InstallJournal journal) {
  std::string text = serde::to_json(journal);
  std::optional<std::string>* const descriptions[] = {&journal.author, &journal.icon_url,
                                                      &journal.website_url, &journal.version};
  while (text.size() > kJournalLimit) {
    std::optional<std::string>* longest = nullptr;
    for (auto* value : descriptions) {
      if (*value && (longest == nullptr || (*value)->size() > (*longest)->size()))
        longest = value;
    }
    if (longest == nullptr) {
      throw Error(fmt::format("The install journal of {} would hold {} bytes, more than the {} a "
                              "start reads",
                              journal.file_name, text.size(), kJournalLimit));
    }
    longest->reset();
    text = serde::to_json(journal);
  }
  return text;
}

}  // namespace

std::string install_lock_key(const fs::path& folder, std::string_view project_id) {
  return fmt::format("content\n{}\n{}", folder.string(), project_id);
}

fs::path install_journal_path(const fs::path& folder, std::string_view project_id) {
  return journals_folder() / (net::http::sha1_hex(install_lock_key(folder, project_id)) + ".json");
}

void write_install_journal(const fs::path& file, const InstallJournal& journal) {
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  const std::string text = journal_text(journal);
  std::lock_guard hold(journal_names());
  platform::atomic_write_file(file, text);
}

void drop_install_journal(const fs::path& file) {
  std::error_code ec;
  fs::remove(file, ec);
  if (ec)
    journal_log().warn("Failed to remove the install journal {}: {}", file.string(), ec.message());
}

void record_installed_file(const fs::path& folder, const InstallJournal& journal) {
  providers::record_content_origin(folder, {.file_name = journal.file_name,
                                            .origin = {.project_id = journal.project_id,
                                                       .source = journal.source,
                                                       .version_id = journal.version_id,
                                                       .icon_url = journal.icon_url,
                                                       .website_url = journal.website_url},
                                            .version = journal.version,
                                            .author = journal.author});
}

bool remove_other_versions(const fs::path& folder, const InstallJournal& journal) {
  const auto& kind = providers::content_kind_for_type(journal.content_type);
  bool removed = false;
  for (const auto& [name, record] : installations::content::load_cache(folder, kind)) {
    if (name == journal.file_name || record.project_id != journal.project_id ||
        record.source != journal.source || !platform::is_there(folder / name)) {
      continue;
    }
    installations::content::delete_content_file(folder, name);
    removed = true;
  }
  // The removals reach the disk before the journal that would finish them goes.
  if (removed) {
    const std::vector<fs::path> folders{folder};
    try {
      platform::flush_files({}, folders);
    } catch (const Error& e) {
      journal_log().warn("{}", e.what());
    }
  }
  return removed;
}

void settle_install_journal(const fs::path& file) {
  const auto journal = read_journal(file);
  if (!journal) return;
  const auto folder = folder_of(*journal);
  const auto placed = folder ? placed_size(*folder / journal->file_name) : std::nullopt;
  if (placed && !is_whole(*placed, journal->size)) {
    journal_log().warn("Left the install of {} into {} unfinished: the file holds {} bytes, not {}",
                       journal->file_name, folder->string(), *placed, journal->size);
  } else if (placed) {
    record_installed_file(*folder, *journal);
    try {
      remove_other_versions(*folder, *journal);
    } catch (const Error& e) {
      // Kept: the next start tries again.
      journal_log().warn("Failed to finish the install of {} into {}: {}", journal->file_name,
                         folder->string(), e.what());
      return;
    }
    journal_log().info("Finished the install of {} into {}, cut short", journal->file_name,
                       folder->string());
  }
  drop_install_journal(file);
}

void finish_installs_cut_short() {
  UnusableJournals unusable;
  std::error_code ec;
  for (fs::directory_iterator it(journals_folder(), ec), end; !ec && it != end; it.increment(ec)) {
    // A journal being written has another name until its rename (temporary_path_beside).
    if (it->path().extension() != ".json") continue;
    JournalFile read;
    {
      std::lock_guard hold(journal_names());
      read = read_journal_file(it->path());
      if (read.unusable) unusable.drop(it->path(), *read.unusable);
    }
    if (!read.journal) continue;
    // Held: the project's install into that folder runs now, and it settled what a killed
    // launcher left before it wrote this journal of its own.
    const auto held =
        try_lock_keyed(install_lock_key(fs::path(read.journal->folder), read.journal->project_id));
    if (held) settle_install_journal(it->path());
  }
  unusable.tell();
}

}  // namespace fernwick::content::search
