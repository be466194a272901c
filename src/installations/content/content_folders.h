#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/any_io_executor.hpp>

#include "core/event_sink.h"
#include "installations/content/content_entries.h"
#include "installations/content/content_kind.h"

namespace fernwick::installations::content {

/// The content folders (mods, resource packs, shader packs) of the installations, found by the
/// installation's id through the store's installations port. Every call is blocking file work.
class ContentFolders {
 public:
  /// Replaces the archive reader the listings and icons open content files with.
  void set_archive_opener(ArchiveOpener opener);

  /// The folder's entries, with the store reconciled and the installation's count updated;
  /// empty for an unknown installation, a missing folder or any failure.
  std::vector<ContentEntry> list(const std::string& id, const ContentKind& kind);
  /// See toggle_content_file; throws ContentError, "Installation not found" among them.
  std::string toggle(const std::string& id, const std::string& file_name, const ContentKind& kind);
  /// See delete_content_file; throws ContentError.
  void remove(const std::string& id, const std::string& file_name, const ContentKind& kind);
  /// See add_content_files; throws ContentError.
  void add(const std::string& id, const std::vector<std::string>& paths, const ContentKind& kind);
  /// Shows the file in the file manager when it is there; nothing otherwise.
  void reveal(const std::string& id, const std::string& file_name, const ContentKind& kind);
  /// Watches the folder, telling `events` of changes from `executor`; throws ContentError.
  void watch(const std::string& id, const ContentKind& kind, std::shared_ptr<EventSink> events,
             boost::asio::any_io_executor executor);
  void unwatch(const std::string& id, const ContentKind& kind);
  /// The file's icon as a data URI, when its cache names one that its archive holds.
  std::optional<std::string> icon(const std::string& id, const std::string& file_name,
                                  const ContentKind& kind);
  /// Empties the mods folder; throws ContentError.
  void clear_mods(const std::string& id);
  /// Opens the folder (created when missing) in the file manager; failures are logged.
  void open(const std::string& id, const ContentKind& kind);
  /// Whether the installation can use shader packs: OptiFine or a shader mod among its mods.
  bool supports_shaders(const std::string& id);

 private:
  ArchiveOpener archive_opener();

  std::mutex mutex_;
  ArchiveOpener opener_ = [](const std::filesystem::path&) { return std::optional<EntryReader>(); };
};

/// The content folders of the whole process.
ContentFolders& content_folders();

/// Connects the archive reader the listings and icons open content files with.
void set_archive_opener(ArchiveOpener opener);

}  // namespace fernwick::installations::content
