/*
 * Works out which pack mods an installation has now and how they differ from a target version of
 * the pack. read_modpack_state gives the current list, from the lock file or else from the mod
 * cache, and plan_file_diff sets it against the target's files. Both sides are matched by mod_key,
 * so a mod keeps its identity across versions even when its jar is renamed, provided both carry
 * the project id.
 */
#include "content/modpacks/modpack_state.h"

#include <map>
#include <set>

#include "content/modpacks/pack_paths.h"

namespace fernwick::content::modpacks {
namespace fs = std::filesystem;
using installations::content::CachedModOrigin;
using installations::content::ModCacheView;

namespace {

std::string trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n\f\v");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n\f\v");
  return std::string(text.substr(first, last - first + 1));
}

const CachedModOrigin* cached(const ModCacheView& cache, const std::string& file_name) {
  const auto found = cache.find(file_name);
  return found == cache.end() ? nullptr : &found->second;
}

std::optional<std::string> cached_name(const CachedModOrigin* entry) {
  if (!entry) return std::nullopt;
  auto name = trimmed(entry->name);
  return name.empty() ? std::nullopt : std::optional(name);
}

// A version of "?" counts as unknown, the same as a blank one, so from_label stays empty for it.
std::optional<std::string> cached_version(const CachedModOrigin* entry) {
  if (!entry) return std::nullopt;
  auto version = trimmed(entry->version);
  return version.empty() || version == "?" ? std::nullopt : std::optional(version);
}

}  // namespace

std::string last_segment(std::string_view path) {
  const auto slash = path.find_last_of("/\\");
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// The prefixes keep the two kinds of key apart, so a file name can never match a project id.
std::string mod_key(const std::optional<std::string>& project_id, std::string_view file_name) {
  if (project_id && !project_id->empty()) return "id:" + *project_id;
  return "file:" + std::string(file_name);
}

PackState read_modpack_state(const fs::path& game_dir) {
  if (auto lock = read_modpack_lock(game_dir)) return {std::move(lock->files), false};
  PackState state{.inferred = true};
  const auto cache = installations::content::read_mod_cache(game_dir / "mods");
  for (const auto& [file_name, entry] : cache) {
    if (!file_name.ends_with(".jar")) continue;
    state.files.push_back({.path = "mods/" + file_name,
                           .name = entry.name.empty() ? jar_stem(file_name) : entry.name,
                           .project_id = entry.project_id,
                           .version_id = entry.version_id});
  }
  return state;
}

FileDiff plan_file_diff(const std::vector<LockedFile>& current,
                        const std::vector<ResolvedPackFile>& target, const ModCacheView& cache) {
  std::map<std::string, const LockedFile*> by_key;
  for (const auto& file : current)
    by_key[mod_key(file.project_id, last_segment(file.path))] = &file;
  std::set<std::string> seen;
  FileDiff diff;
  for (const auto& file : target) {
    if (file.path.empty() || !is_pack_mod_jar(file.path)) continue;
    const auto filename = last_segment(file.path);
    const auto key = mod_key(file.project_id, filename);
    seen.insert(key);
    const auto found = by_key.find(key);
    if (found == by_key.end()) {
      diff.added.push_back({file.name, filename, std::nullopt, file.version_id, std::nullopt});
      continue;
    }
    const auto& now = *found->second;
    const auto now_name = last_segment(now.path);
    // A mod is left out of the plan only when version id and file name both match; a renamed jar
    // of the same version is still listed.
    if (now.version_id == file.version_id && now_name == filename) continue;
    const auto* entry = cached(cache, now_name);
    diff.updated.push_back({cached_name(entry).value_or(now.name.empty() ? file.name : now.name),
                            filename, now.version_id, file.version_id, cached_version(entry)});
  }
  for (const auto& file : current) {
    const auto filename = last_segment(file.path);
    if (seen.contains(mod_key(file.project_id, filename))) continue;
    const auto* entry = cached(cache, filename);
    diff.removed.push_back({cached_name(entry).value_or(file.name), filename, file.version_id,
                            std::nullopt, cached_version(entry)});
  }
  return diff;
}

}  // namespace fernwick::content::modpacks
