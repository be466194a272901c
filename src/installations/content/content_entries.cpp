/*
 * Turns the files of a content folder into the sorted list the page shows, reading archives only
 * where the cache cannot answer. A scan loads the cache, builds one record per file without
 * holding the folder's lock, and then merges and saves under it. The builders share one pattern:
 * reuse a record whose size and time still match, otherwise make a new one and carry over what the
 * file itself cannot tell, such as its origin.
 */
#include "installations/content/content_entries.h"

#include <algorithm>

#include "core/fork_join.h"
#include "installations/content/mod_metadata.h"
#include "installations/content/pack_metadata.h"
#include "installations/registry/placeholder_text.h"
#include "util/text/unicode_case.h"

namespace fernwick::installations::content {
namespace fs = std::filesystem;
namespace {

// The pointer leads into `cache` and is valid as long as that map is not changed; null means the
// file has no record.
const CachedContent* cached(const CacheMap& cache, const ContentFile& file) {
  const auto it = cache.find(file.file_name);
  return it == cache.end() ? nullptr : &it->second;
}

// Contents are not compared: a file replaced by one of equal size and equal millisecond time keeps
// its old record.
bool same_file(const CachedContent& record, const ContentFile& file) {
  return record.filesize == file.filesize && record.modified_at == file.modified_ms;
}

/// Files per parallel task: enough to keep task overhead small against one archive open.
constexpr std::size_t kFilesPerTask = 8;

std::vector<CachedContent> build_records(const CacheMap& cache,
                                         const std::vector<ContentFile>& files,
                                         const ContentKind& kind, const ArchiveOpener& open) {
  // Sized up front so that tasks write to separate elements without a lock, and records[i] belongs
  // to files[i] whatever order the tasks finish in.
  std::vector<CachedContent> records(files.size());
  const auto build = [&](std::size_t i) {
    // The two flags stand in for the kind: no archives means shader packs, skipping OptiFine means
    // mods, and the rest is treated as resource packs. A new kind needs its own branch here.
    if (!kind.reads_archives) {
      records[i] = build_shader_entry(cache, files[i]);
    } else if (kind.skips_optifine) {
      records[i] = build_mod_entry(cache, files[i], open);
    } else {
      records[i] = build_resourcepack_entry(cache, files[i], open);
    }
  };
  // Shader records need no file access, and up to eight files would fill just one task, so both
  // cases run on the calling thread.
  if (!kind.reads_archives || files.size() <= kFilesPerTask) {
    for (std::size_t i = 0; i < files.size(); ++i) build(i);
    return records;
  }
  TaskGroup group(ForkJoinPool::shared());
  for (std::size_t start = 0; start < files.size(); start += kFilesPerTask) {
    // With 20 files the tasks start at 0, 8 and 16, and the last one covers 16 to 19. `start` is
    // copied because the loop moves on while tasks run.
    group.spawn([&, start] {
      for (std::size_t i = start; i < std::min(files.size(), start + kFilesPerTask); ++i) build(i);
    });
  }
  // Has to come before the return: the tasks hold references to `records` and the other locals.
  group.wait();
  return records;
}

}  // namespace

CachedContent build_mod_entry(const CacheMap& cache, const ContentFile& file,
                              const ArchiveOpener& open) {
  // A placeholder version also rules out reuse, so such a jar is opened again at the next scan
  // even if unchanged.
  const CachedContent* stale = cached(cache, file);
  // A record of an older cache does not know the jar's loaders yet: read once more.
  if (stale && same_file(*stale, file) && !registry::is_placeholder_text(stale->version) &&
      stale->loaders)
    return *stale;
  CachedContent record{.filesize = file.filesize, .modified_at = file.modified_ms};
  const auto archive = open(file.path);
  const auto meta = archive ? std::optional(read_mod_metadata(*archive)) : std::nullopt;
  // Falls back to the file name without its suffix when the jar cannot be opened or names no mod.
  record.name = meta && !meta->name.empty() ? meta->name
                                            : std::string(file_stem(file.file_name, kMods.suffix));
  record.version = meta ? meta->version : "?";
  if (meta) {
    record.description = meta->description;
    record.authors = meta->authors;
    record.icon_path = meta->icon;
  }
  // Set to false for ordinary mods rather than left empty, so the field is present in each mod's
  // record.
  record.is_optifine = meta && meta->is_optifine;
  // An unreadable jar gets an empty list, not an absent one, because an absent list fails the
  // reuse test above.
  record.loaders = archive ? mod_loaders_of(*archive) : std::vector<std::string>{};
  if (stale) copy_origin(*stale, record);
  return record;
}

CachedContent build_resourcepack_entry(const CacheMap& cache, const ContentFile& file,
                                       const ArchiveOpener& open) {
  const CachedContent* stale = cached(cache, file);
  if (stale && same_file(*stale, file)) return *stale;
  CachedContent record{.filesize = file.filesize, .modified_at = file.modified_ms};
  const auto archive = open(file.path);
  const auto meta = archive ? read_pack_meta(*archive) : std::nullopt;
  record.name = meta && !meta->name.empty()
                    ? meta->name
                    : std::string(file_stem(file.file_name, kResourcePacks.suffix));
  // A known old version beats the pack's own: stale "1.2" stays "1.2" whatever the pack says,
  // while stale "?" gives way to the pack's value.
  record.version = stale && stale->version != "?" ? stale->version : meta ? meta->version : "?";
  record.authors = stale && stale->authors ? stale->authors : meta ? meta->authors : std::nullopt;
  if (meta) {
    record.description = meta->description;
    record.icon_path = meta->icon_path;
  }
  if (stale) copy_origin(*stale, record);
  return record;
}

CachedContent build_shader_entry(const CacheMap& cache, const ContentFile& file) {
  const CachedContent* stale = cached(cache, file);
  if (stale && same_file(*stale, file)) return *stale;
  CachedContent record{.name = std::string(file_stem(file.file_name, kShaderPacks.suffix)),
                       .version = stale ? stale->version : "?",
                       .filesize = file.filesize,
                       .modified_at = file.modified_ms};
  if (stale) {
    record.authors = stale->authors;
    copy_origin(*stale, record);
  }
  return record;
}

std::optional<std::vector<ContentEntry>> scan_content_folder(const fs::path& folder,
                                                             const ContentKind& kind,
                                                             const ArchiveOpener& open) {
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return std::nullopt;
  const auto files = collect_content_files(folder, kind);
  // The lock is released when this returns, so opening archives does not hold up other users of
  // the cache.
  const auto first = load_cache(folder, kind);
  auto records = build_records(first, files, kind, open);
  std::vector<ContentEntry> entries;
  // The second load keeps an origin that a download recorded while the records were built.
  update_cache(folder, kind, [&](CacheMap& second) {
    CacheMap fresh;
    for (std::size_t i = 0; i < files.size(); ++i) {
      auto& record = records[i];
      const auto& file = files[i];
      // Fills a gap only: a record that already has a project keeps its own origin.
      if (!record.project_id) {
        if (const auto it = second.find(file.file_name);
            it != second.end() && it->second.project_id) {
          copy_origin(it->second, record);
        }
      }
      // Stored before the OptiFine check, so a jar recognised by its metadata stays cached though
      // it is not listed. Records of files that are gone are not copied and so drop out.
      fresh[file.file_name] = record;
      if (record.is_optifine.value_or(false)) continue;
      entries.push_back({.id = file.file_name,
                         .name = record.name,
                         .version = record.version,
                         .description = record.description,
                         .authors = record.authors,
                         .filename = file.file_name,
                         .filesize = file.filesize,
                         .enabled = file.enabled,
                         .modified_at = file.modified_ms,
                         .icon_url = record.icon_url,
                         .website_url = record.website_url,
                         .project_id = record.project_id,
                         .source = record.source,
                         .version_id = record.version_id,
                         .loaders = record.loaders});
    }
    // A listing that found what the cache already says writes nothing.
    if (fresh == second) return false;
    second = std::move(fresh);
    return true;
  });
  // Lower-cases each name once instead of at every comparison; the index leads back to the entry.
  std::vector<std::pair<std::string, std::size_t>> keys;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    keys.emplace_back(util::text::unicode_lower(entries[i].name), i);
  }
  std::ranges::stable_sort(keys, {}, &std::pair<std::string, std::size_t>::first);
  std::vector<ContentEntry> sorted;
  sorted.reserve(entries.size());
  // Each index occurs once in `keys`, so no entry is moved from twice.
  for (const auto& [key, index] : keys) sorted.push_back(std::move(entries[index]));
  return sorted;
}

}  // namespace fernwick::installations::content
