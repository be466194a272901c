/*
 * Turns an installation id and a content kind into a folder below the game directory, then hands
 * the work to the folder, cache, origin and watcher helpers. Calls that change or watch a folder
 * throw for an unknown id, while listing, icons, revealing and opening answer empty or do nothing.
 * The state kept here is the archive reader, which the mutex guards and which is copied out before
 * a listing or icon uses it.
 */
#include "installations/content/content_folders.h"

#include <spdlog/spdlog.h>

#include "store/content_stores.h"
#include "store/installations_port.h"
#include "core/log.h"
#include "installations/content/content_cache.h"
#include "installations/content/content_folder_ops.h"
#include "installations/content/content_origin.h"
#include "installations/content/content_watchers.h"
#include "installations/content/pack_metadata.h"
#include "platform/opener.h"
#include "util/file/file_name.h"

namespace fernwick::installations::content {
namespace {

namespace fs = std::filesystem;

/// The kind's folder of the installation; nothing for an unknown installation.
std::optional<fs::path> content_dir(const std::string& id, const ContentKind& kind) {
  // The id is looked up on every call, so a moved game directory is followed as soon as the port
  // reports it. The folder itself may not exist yet.
  const auto place = store::installations_port()->find(id);
  if (!place) return std::nullopt;
  return place->game_dir / kind.folder;
}

// For operations whose caller must hear of a failure: the missing folder becomes a ContentError,
// which toggle, remove, add, watch and clear_mods pass on.
fs::path content_dir_or_fail(const std::string& id, const ContentKind& kind) {
  auto folder = content_dir(id, kind);
  if (!folder) throw ContentError("Installation not found");
  return *folder;
}

std::vector<ContentEntry> scan(const std::string& id, const ContentKind& kind,
                               const ArchiveOpener& opener) {
  const auto folder = content_dir(id, kind);
  if (!folder) return {};
  std::error_code ec;
  // Checked before the store is touched, so a missing folder is neither reconciled nor counted.
  if (!fs::is_directory(*folder, ec)) return {};
  // Reconciling comes before the scan so that the entries describe the folder as the store leaves
  // it.
  store::content_stores().reconcile_content_dir(*folder);
  auto entries = scan_content_folder(*folder, kind, opener);
  if (!entries) return {};
  // Reached only after a successful scan, so a failed one leaves the former count in place. The
  // size has to be read before the entries are moved out below.
  store::installations_port()->set_content_count(id, kind.count_key, entries->size());
  return std::move(*entries);
}

std::optional<std::string> icon_of(const std::string& id, const std::string& file_name,
                                   const ContentKind& kind, const ArchiveOpener& opener) {
  const auto folder = content_dir(id, kind);
  if (!folder) return std::nullopt;
  // The cache decides first whether there is an icon at all: a file without a record, or whose
  // record names no icon, is answered without opening its archive.
  const auto cache = load_cache(*folder, kind);
  const auto it = cache.find(file_name);
  if (it == cache.end() || !it->second.icon_path) return std::nullopt;
  const auto archive = opener(util::file::file_in_folder(*folder, file_name));
  if (!archive) return std::nullopt;
  return icon_data_uri(*archive, *it->second.icon_path);
}

}  // namespace

void ContentFolders::set_archive_opener(ArchiveOpener opener) {
  std::lock_guard lock(mutex_);
  opener_ = std::move(opener);
}

// Returns a copy, so the archive work runs without the mutex. A listing already under way keeps
// the reader it started with when set_archive_opener replaces it.
ArchiveOpener ContentFolders::archive_opener() {
  std::lock_guard lock(mutex_);
  return opener_;
}

std::vector<ContentEntry> ContentFolders::list(const std::string& id, const ContentKind& kind) {
  try {
    // The whole scan sits inside the try, so a throw from the port, the store or the archive
    // reader also ends as an empty list.
    return scan(id, kind, archive_opener());
  } catch (const std::exception&) {
    return {};
  }
}

std::string ContentFolders::toggle(const std::string& id, const std::string& file_name,
                                   const ContentKind& kind) {
  return toggle_content_file(content_dir_or_fail(id, kind), file_name, kind);
}

void ContentFolders::remove(const std::string& id, const std::string& file_name,
                            const ContentKind& kind) {
  delete_content_file(content_dir_or_fail(id, kind), file_name);
}

void ContentFolders::add(const std::string& id, const std::vector<std::string>& paths,
                         const ContentKind& kind) {
  add_content_files(content_dir_or_fail(id, kind), paths, kind, store::content_stores());
}

void ContentFolders::reveal(const std::string& id, const std::string& file_name,
                            const ContentKind& kind) {
  const auto folder = content_dir(id, kind);
  if (!folder) return;
  try {
    const auto path = util::file::file_in_folder(*folder, file_name);
    std::error_code ec;
    // The error_code form of exists makes an unreadable path count as missing instead of throwing.
    if (fs::exists(path, ec)) platform::opener().reveal_file(path);
  } catch (const std::exception&) {
  }
}

void ContentFolders::watch(const std::string& id, const ContentKind& kind,
                           std::shared_ptr<EventSink> events,
                           boost::asio::any_io_executor executor) {
  // The folder is resolved before the watchers are entered, so an unknown id throws and leaves an
  // earlier watcher running.
  ContentWatchers::of(kind).watch(id, content_dir_or_fail(id, kind), std::move(events),
                                  std::move(executor));
}

// Needs no folder lookup, so a watcher can still be stopped after its installation is gone from
// the port.
void ContentFolders::unwatch(const std::string& id, const ContentKind& kind) {
  ContentWatchers::of(kind).unwatch(id);
}

std::optional<std::string> ContentFolders::icon(const std::string& id, const std::string& file_name,
                                                const ContentKind& kind) {
  try {
    return icon_of(id, file_name, kind, archive_opener());
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// Leaves the stored mod count as it is; the next successful listing of the folder updates it.
void ContentFolders::clear_mods(const std::string& id) {
  clear_mods_folder(content_dir_or_fail(id, kMods));
}

void ContentFolders::open(const std::string& id, const ContentKind& kind) {
  const auto folder = content_dir(id, kind);
  if (!folder) return;
  auto& logger = log::logger(&kind == &kMods ? "installation::mods" : "installation::shaders");
  std::error_code ec;
  // A folder that already exists is no error here. A real failure is logged and opening is still
  // tried, with its own error logged below.
  fs::create_directories(*folder, ec);
  if (ec) logger.error("Failed to create {} directory: {}", kind.folder, ec.message());
  try {
    platform::opener().open_path(*folder);
  } catch (const std::exception& e) {
    logger.error("Failed to open {} directory: {}", kind.folder, e.what());
  }
}

bool ContentFolders::supports_shaders(const std::string& id) {
  const auto place = store::installations_port()->find(id);
  if (!place) return false;
  // OptiFine recorded for the installation answers at once, without reading the mods folder.
  if (place->has_optifine) return true;
  try {
    return mods_folder_supports_shaders(place->game_dir / "mods");
  } catch (const std::exception&) {
    return false;
  }
}

// Built on the first call, which the language makes safe across threads, and shared from then on.
ContentFolders& content_folders() {
  static ContentFolders folders;
  return folders;
}

// Until this is called the default reader opens nothing, so icon() answers nothing for any file.
void set_archive_opener(ArchiveOpener opener) {
  content_folders().set_archive_opener(std::move(opener));
}

}  // namespace fernwick::installations::content
