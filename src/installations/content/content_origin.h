#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "installations/content/content_cache.h"
#include "installations/content/content_entries.h"

namespace fernwick::installations::content {

/// Where a downloaded content file came from.
struct ContentOrigin {
  std::string project_id;
  std::string source;
  std::optional<std::string> version_id;
  std::optional<std::string> icon_url;
  std::optional<std::string> website_url;
};

/// One downloaded file to record, with what to show for it.
struct OriginItem {
  std::string file_name;
  ContentOrigin origin;
  std::optional<std::string> version;
  std::optional<std::string> author;
  /// The file's own facts, read beforehand (beside its download, see read_content_facts);
  /// read while recording when absent.
  std::optional<CachedContent> facts;
};

/// What the cache shows of a file it has no record of, read from the file itself: its size and
/// time and, for archives, the metadata inside. It opens the archive, so a caller with many
/// files reads them where they are made, in parallel, rather than all under the cache's lock.
CachedContent read_content_facts(const std::filesystem::path& folder, const ContentKind& kind,
                                 const std::string& file_name, const ArchiveOpener& open);

/// Records where the files came from in the folder's cache: an existing record gets the origin
/// (and the version and author when given); a missing one is built from the item's facts or
/// from the file first. One read and one write of the cache for the whole list, under the
/// folder's lock.
void record_origins(const std::filesystem::path& folder, const ContentKind& kind,
                    const std::vector<OriginItem>& items, const ArchiveOpener& open,
                    platform::Durability durability = platform::Durability::kSurvivesPowerLoss);

/// One file that other players of a lobby can fetch from its content source.
struct ShareableContent {
  std::string file_name;
  std::string name;
  std::string source;
  std::string project_id;
  std::string version_id;

  bool operator==(const ShareableContent&) const = default;
};

/// The enabled files of a content folder: those with a known origin, and the display names of
/// the others. Read-only; a missing folder gives two empty lists.
struct LobbyContentLists {
  std::vector<ShareableContent> shareable;
  std::vector<std::string> local_only;
};
LobbyContentLists list_content_for_lobby(const std::filesystem::path& folder,
                                         const ContentKind& kind);

/// Deletes the mod files of the folder (OptiFine jars and other files stay) and its cache.
void clear_mods_folder(const std::filesystem::path& folder);

/// Whether the mods folder holds OptiFine or a shader mod (Iris, Oculus).
bool mods_folder_supports_shaders(const std::filesystem::path& folder);

}  // namespace fernwick::installations::content
