/*
 * Reads what a content file says about itself and keeps the folder's cache informed of where
 * downloaded files came from. read_content_facts builds a record from the file, and record_origins
 * lays the download's origin over it or over the record already cached. list_content_for_lobby
 * later reads those origins back to separate files other players can fetch from those they cannot.
 * The two mods folder helpers work from file names and open no archive.
 */
#include "installations/content/content_origin.h"

#include "installations/content/cache_views.h"
#include "installations/content/mod_metadata.h"
#include "installations/content/pack_metadata.h"
#include "util/text/unicode_case.h"
#include "util/text/utf8.h"

namespace fernwick::installations::content {
namespace fs = std::filesystem;
namespace {

// Fills in what can be read and never fails: without a size the time is not tried either, and the
// fields keep their initial values.
ContentFile file_facts(const fs::path& folder, const std::string& file_name) {
  ContentFile file{.path = folder / file_name, .file_name = file_name};
  std::error_code ec;
  const auto size = fs::file_size(file.path, ec);
  if (ec) return file;
  file.filesize = size;
  const auto time = fs::last_write_time(file.path, ec);
  if (!ec) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::file_clock::to_sys(time).time_since_epoch());
    // The field is unsigned, so a time before 1970 becomes 0 instead of wrapping to a huge number;
    // 1.5 seconds after the epoch gives 1500.
    file.modified_ms = ms.count() < 0 ? 0 : static_cast<std::uint64_t>(ms.count());
  }
  return file;
}

// A record of a file the cache did not know: its own facts with what the item says on top.
CachedContent new_record(CachedContent facts, const OriginItem& item) {
  if (item.version) facts.version = *item.version;
  if (item.author) facts.authors = item.author;
  return facts;
}

}  // namespace

CachedContent read_content_facts(const fs::path& folder, const ContentKind& kind,
                                 const std::string& file_name, const ArchiveOpener& open) {
  const auto file = file_facts(folder, file_name);
  // The fallback record, which stands when the archive cannot be opened: a.jar.disabled is shown
  // as "a" with version "?".
  CachedContent record{.name = std::string(file_stem(file_name, kind.suffix)),
                       .version = "?",
                       .filesize = file.filesize,
                       .modified_at = file.modified_ms};
  // Kinds are told apart by address, so callers must pass the kMods constant itself; a copy would
  // be read as a pack.
  if (&kind == &kMods) {
    const auto archive = open(file.path);
    const auto meta = archive ? std::optional(read_mod_metadata(*archive)) : std::nullopt;
    record.is_optifine = meta && meta->is_optifine;
    if (meta) {
      // An empty name keeps the one made from the file name. The version has no such check, so an
      // opened mod that states none gets an empty version instead of "?".
      if (!meta->name.empty()) record.name = meta->name;
      record.version = meta->version;
      record.authors = meta->authors;
      record.description = meta->description;
      record.icon_path = meta->icon;
    }
  } else if (kind.reads_archives) {
    const auto archive = open(file.path);
    if (const auto meta = archive ? read_pack_meta(*archive) : std::nullopt) {
      record.description = meta->description;
      record.icon_path = meta->icon_path;
    }
  }
  return record;
}

void record_origins(const fs::path& folder, const ContentKind& kind,
                    const std::vector<OriginItem>& items, const ArchiveOpener& open,
                    platform::Durability durability) {
  // An empty list returns before the cache is read or locked.
  if (items.empty()) return;
  const auto add_origins = [&](CacheMap& cache) {
    for (const auto& item : items) {
      // Looked up afresh for each item, so a file name listed twice updates the record its first
      // item made, and the later origin wins.
      auto it = cache.find(item.file_name);
      if (it == cache.end()) {
        // Facts read beforehand spare opening the archive here, inside the cache update.
        auto facts =
            item.facts ? *item.facts : read_content_facts(folder, kind, item.file_name, open);
        it = cache.emplace(item.file_name, new_record(std::move(facts), item)).first;
      } else {
        // A version or author the item lacks leaves the cached one alone, unlike the origin fields
        // below.
        if (item.version) it->second.version = *item.version;
        if (item.author) it->second.authors = item.author;
      }
      auto& record = it->second;
      // The origin is replaced as a whole, absent fields included, so a version id or link of an
      // earlier project does not stay beside the new project id.
      record.project_id = item.origin.project_id;
      record.source = item.origin.source;
      record.version_id = item.origin.version_id;
      record.icon_url = item.origin.icon_url;
      record.website_url = item.origin.website_url;
    }
    return true;
  };
  update_cache(folder, kind, add_origins, durability);
}

LobbyContentLists list_content_for_lobby(const fs::path& folder, const ContentKind& kind) {
  LobbyContentLists lists;
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return lists;
  // The origin view: an entry another writer left without size or time still tells the origin.
  const auto cache = read_cache_file(folder / kind.cache_file);
  for (const auto& file : collect_content_files(folder, kind)) {
    if (!file.enabled) continue;
    const auto it = cache.find(file.file_name);
    const CachedOrigin* record = it == cache.end() ? nullptr : &it->second;
    // The cached name wins, even from a record without an origin. Disabled files were passed over
    // above, so only the kind's suffix has to come off: b.zip.zip gives b.
    auto name = record && !record->name.empty() ? record->name : [&] {
      std::string_view stem = file.file_name;
      while (stem.ends_with(kind.suffix)) stem.remove_suffix(kind.suffix.size());
      return std::string(stem);
    }();
    // Sharing needs source, project and a version id that is not empty; a record lacking one of
    // them puts the file among the local ones.
    if (record && record->source && record->project_id && record->version_id &&
        !record->version_id->empty()) {
      lists.shareable.push_back({file.file_name, std::move(name), *record->source,
                                 *record->project_id, *record->version_id});
    } else {
      lists.local_only.push_back(std::move(name));
    }
  }
  return lists;
}

void clear_mods_folder(const fs::path& folder) {
  std::error_code ec;
  if (!fs::exists(folder, ec)) return;
  // Disabled mods are deleted too, as the enabled flag is not looked at. A file that cannot be
  // removed is passed over and the rest still go.
  for (const auto& file : collect_content_files(folder, kMods)) fs::remove(file.path, ec);
  fs::remove(folder / kMods.cache_file, ec);
}

bool mods_folder_supports_shaders(const fs::path& folder) {
  std::error_code ec;
  // A missing or unreadable folder sets the error at once and gives false; an error while
  // advancing ends the search the same way.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const auto name = util::text::utf8_lossy(it->path().filename().native());
    const auto lower = util::text::unicode_lower(name);
    // Tested before the kind's own match, which does not count OptiFine files as mods.
    if (lower.starts_with("optifine")) return true;
    if (!kMods.matches(name)) continue;
    // The leading run of letters and digits must equal a known name in full: iris-1.7.jar gives
    // "iris" and counts, while irisextra.jar gives "irisextra" and does not.
    std::string_view stem = file_stem(lower, kMods.suffix);
    std::size_t run = 0;
    while (run < stem.size() &&
           ((stem[run] >= 'a' && stem[run] <= 'z') || (stem[run] >= '0' && stem[run] <= '9'))) {
      ++run;
    }
    const auto leading = stem.substr(0, run);
    if (leading == "iris" || leading == "oculus" || leading == "irisshaders") return true;
  }
  return false;
}

}  // namespace fernwick::installations::content
