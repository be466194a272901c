#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "installations/content/archive_entries.h"
#include "installations/content/content_cache.h"
#include "installations/content/content_files.h"
#include "serde/record.h"

namespace fernwick::installations::content {

/// One listed content file as the page receives it.
struct ContentEntry {
  std::string id;
  std::string name;
  std::string version;
  std::optional<std::string> description;
  std::optional<std::string> authors;
  std::string filename;
  std::uint64_t filesize = 0;
  bool enabled = true;
  std::uint64_t modified_at = 0;
  std::optional<std::string> icon_url;
  std::optional<std::string> website_url;
  std::optional<std::string> project_id;
  std::optional<std::string> source;
  std::optional<std::string> version_id;
  /// Mods: the loaders the jar is made for ("Fabric", "Quilt", "Forge", "NeoForge"); left out for
  /// packs and shaders.
  std::optional<std::vector<std::string>> loaders;

  bool operator==(const ContentEntry&) const = default;
};

}  // namespace fernwick::installations::content

template <>
struct fernwick::serde::Record<fernwick::installations::content::ContentEntry> {
  using T = fernwick::installations::content::ContentEntry;
  static constexpr std::string_view name = "ContentEntry";
  static constexpr auto fields =
      std::tuple{field("id", &T::id),
                 field("name", &T::name),
                 field("version", &T::version),
                 field("description", &T::description),
                 field("authors", &T::authors),
                 field("filename", &T::filename),
                 field("filesize", &T::filesize),
                 field("enabled", &T::enabled),
                 field("modified_at", &T::modified_at),
                 field("icon_url", &T::icon_url),
                 field("website_url", &T::website_url),
                 field("project_id", &T::project_id),
                 field("source", &T::source),
                 field("version_id", &T::version_id),
                 field("loaders", &T::loaders).defaulted().skip_if_absent()};
};

namespace fernwick::installations::content {

/// Opens a file as an archive for the metadata readers; nothing when it is not a readable
/// archive. The reader may be called until it is destroyed.
using ArchiveOpener = std::function<std::optional<EntryReader>(const std::filesystem::path&)>;

/// The cached record of one mod: the cache's when size, time and a real version match, else
/// read from the jar, keeping the stale record's origin.
CachedContent build_mod_entry(const CacheMap& cache, const ContentFile& file,
                              const ArchiveOpener& open);
/// The same for a resource pack; a stale record also keeps its version and authors.
CachedContent build_resourcepack_entry(const CacheMap& cache, const ContentFile& file,
                                       const ArchiveOpener& open);
/// The same for a shader pack, which is never opened.
CachedContent build_shader_entry(const CacheMap& cache, const ContentFile& file);

/// Lists a content folder: the records of its files (built in parallel for archives), the
/// cache rewritten to hold exactly those files, OptiFine jars left out of the answer, sorted
/// by lower-cased name (stable). Nothing when the folder does not exist.
std::optional<std::vector<ContentEntry>> scan_content_folder(const std::filesystem::path& folder,
                                                             const ContentKind& kind,
                                                             const ArchiveOpener& open);

}  // namespace fernwick::installations::content
