/*
 * Reads the versions of a legacy launcher's folder as importable instances. A version's JSON file
 * is followed through its parents into a chain, from which the game version, the merged libraries,
 * the loader and the family are derived. The family and the separation setting then choose the
 * game folder whose content is counted. The reader class finds roots and version folders and hands
 * each folder to that one reading function. Apart from a warning in the log, nothing is written.
 */
#include "import/legacy/legacy_reader.h"

#include <set>
#include <system_error>

#include <spdlog/spdlog.h>

#include "core/log.h"
#include "import/instance/import_progress.h"
#include "import/instance/instance_files.h"
#include "import/instance/json_file.h"
#include "import/instance/launcher_base_dirs.h"
#include "import/instance/loader_id.h"
#include "import/legacy/legacy_family.h"
#include "import/legacy/legacy_libraries.h"
#include "util/file/path_inside.h"
#include "util/text/utf8.h"

namespace fernwick::import::legacy {
namespace fs = std::filesystem;
using instance::LoaderKind;

namespace {

// Counts the version itself, so at most 15 parents are followed.
constexpr std::size_t kMaxChain = 16;

struct ChainEntry {
  std::string id;
  LegacyVersionFile file;
};

// `entries` is never empty once read_chain has returned; other functions call back() on it without
// a check.
struct VersionChain {
  std::vector<ChainEntry> entries;     ///< the version first, then its parents
  std::optional<std::string> missing;  ///< a parent whose file could not be read
};

std::optional<LegacyVersionFile> read_version(const fs::path& versions, const std::string& id) {
  return instance::read_json_file<LegacyVersionFile>(versions / id / (id + ".json"));
}

VersionChain read_chain(const fs::path& versions, std::string id, LegacyVersionFile file) {
  VersionChain chain;
  chain.entries.push_back({std::move(id), std::move(file)});
  while (chain.entries.size() < kMaxChain) {
    const auto& parent = chain.entries.back().file.inherits_from;
    if (!parent || util::text::trim_unicode_whitespace(*parent).empty()) break;
    bool seen = false;
    // A version that inherits from one already in the chain would loop, so the chain ends there,
    // without marking a parent as missing.
    for (const ChainEntry& entry : chain.entries) seen = seen || entry.id == *parent;
    if (seen) break;
    // The parent names a folder of the versions folder: one that could name another is
    // treated as missing.
    auto parent_file =
        util::file::stays_inside(*parent) && parent->find_first_of("/\\") == std::string::npos
            ? read_version(versions, *parent)
            : std::nullopt;
    if (!parent_file) {
      chain.missing = *parent;
      break;
    }
    // `parent` refers into the vector, whose storage push_back may move, so the id is copied
    // first.
    std::string parent_id = *parent;
    chain.entries.push_back({std::move(parent_id), std::move(*parent_file)});
  }
  return chain;
}

std::optional<LoaderKind> loader_of(const LibraryCoordinate& coordinate) {
  if (coordinate.group == "net.minecraftforge" &&
      (coordinate.artifact == "forge" || coordinate.artifact == "fmlloader"))
    return LoaderKind::kForge;
  if (coordinate.group == "net.neoforged" && coordinate.artifact == "neoforge")
    return LoaderKind::kNeoForge;
  if (coordinate.group == "net.fabricmc" && coordinate.artifact == "fabric-loader")
    return LoaderKind::kFabric;
  if (coordinate.group == "org.quiltmc" && coordinate.artifact == "quilt-loader")
    return LoaderKind::kQuilt;
  return std::nullopt;
}

// Works from the last parent down to the version, each entry passing its label on. A root "1.12.2"
// of type "release" gives "1.12", and a child "1.12.2-forge" makes it "Forge-1.12". An explicit
// family in any entry replaces what was handed down.
std::string family_of(const VersionChain& chain) {
  const ChainEntry& root = chain.entries.back();
  std::optional<std::string> family;
  if (root.file.family) {
    family = *root.file.family;
  } else {
    std::optional<std::string> outcome;
    if (root.file.type) {
      const std::string type = util::text::ascii_lower(*root.file.type);
      if (type == "release" || type == "modified" || type == "old-beta" || type == "launcher" ||
          type == "pending") {
        outcome = family_prefix(root.id);
        // The id may be a free name without a version in front, so the jar and then the parent's
        // id are tried next.
        if (!outcome && root.file.jar) outcome = family_prefix(*root.file.jar);
        if (!outcome && root.file.inherits_from) outcome = family_prefix(*root.file.inherits_from);
      } else {
        // Any other type serves as the family itself, in its own spelling. Without a type the
        // label starts as "unknown".
        outcome = *root.file.type;
      }
    }
    family = family_with_loader(root.id, outcome);
  }
  for (auto entry = chain.entries.rbegin() + 1; entry != chain.entries.rend(); ++entry) {
    family = entry->file.family ? *entry->file.family : family_with_loader(entry->id, family);
  }
  return *family;
}

// Asks three questions in order, each answered by the entry nearest the version that has the
// field. A prefix flag of false and an unlisted modpack value settle nothing and lead on to the
// next question; the last compares the version number.
bool takes_library_mods(const VersionChain& chain) {
  for (const ChainEntry& entry : chain.entries) {
    if (entry.file.mod_list_absolute_prefix) {
      if (*entry.file.mod_list_absolute_prefix) return true;
      break;
    }
  }
  for (const ChainEntry& entry : chain.entries) {
    if (!entry.file.modpack) continue;
    const std::string& modpack = *entry.file.modpack;
    if (modpack == "none") return false;
    if (modpack == "legacy" || modpack == "aquatic" || modpack == "1.12.2_bug") return true;
    break;
  }
  for (const ChainEntry& entry : chain.entries) {
    // Within one entry the jar goes before the parent's id, and the first of them found decides
    // even when it cannot be read as a version.
    if (entry.file.jar) return at_least_1_7_10(*entry.file.jar);
    if (entry.file.inherits_from) return at_least_1_7_10(*entry.file.inherits_from);
  }
  return false;
}

bool is_folder(const fs::path& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

// A family names a folder below "home": one that could name another folder is not used.
bool usable_folder_name(std::string_view name) {
  return util::file::stays_inside(name) && name.find_first_of("/\\") == std::string_view::npos;
}

fs::path version_game_folder(const fs::path& root, const std::string& name,
                             const std::string& family, GameDirSeparation separation) {
  const fs::path home = root / "home";
  const bool family_usable = usable_folder_name(family);
  if (!family_usable) {
    log::logger("installation::import::source")
        .warn("Ignoring the unusable version family of {}: {}", name, family);
  }
  switch (separation) {
    case GameDirSeparation::kNone: return root;
    // An unusable family falls back to the root, as if the folder were shared.
    case GameDirSeparation::kFamily: return family_usable ? home / family : root;
    case GameDirSeparation::kVersion: return home / name;
    // With no setting to go by, folders that exist are taken as evidence: the version's own first,
    // then the family's, else the shared root.
    case GameDirSeparation::kUnknown:
      if (is_folder(home / name)) return home / name;
      if (family_usable && is_folder(home / family)) return home / family;
      return root;
  }
  return root;
}

}  // namespace

std::optional<instance::ImportedInstance> read_legacy_version(const fs::path& root,
                                                              const fs::path& folder,
                                                              GameDirSeparation separation) {
  const std::string raw_name = folder.filename().string();
  if (raw_name.empty() || !util::text::is_valid_utf8(raw_name) || !folder.has_parent_path())
    return std::nullopt;
  const fs::path versions = folder.parent_path();
  auto file = read_version(versions, raw_name);
  if (!file) return std::nullopt;
  const VersionChain chain = read_chain(versions, raw_name, std::move(*file));

  // A parent that could not be read still tells the game version by its name, so a version
  // inheriting from an absent "1.12.2" can be imported. Otherwise the last entry's id is parsed.
  const auto parsed = instance::parse_loader_from_version_id(
      chain.missing ? *chain.missing : chain.entries.back().id);
  const auto* specific = std::get_if<instance::SpecificVersion>(&parsed);
  if (specific == nullptr || !specific->game_version) return std::nullopt;
  const std::string game_version = *specific->game_version;

  std::vector<LegacyLibrary> libraries;
  std::set<std::string> keys;
  for (const ChainEntry& entry : chain.entries) {
    for (const LegacyLibrary& library : entry.file.libraries) {
      // Skipped libraries must not register their key, or they would hide a usable parent library
      // with the same one.
      if (!library_applies_on_windows(library) || library.natives) continue;
      const auto key = library_key(library);
      // The chain runs from the version to its parents, so a child's library is met first and
      // replaces the parent's, whatever their versions.
      if (!key || !keys.insert(*key).second) continue;
      libraries.push_back(library);
    }
  }

  instance::ImportedInstance read;
  auto& listed = read.listed;
  listed.id = raw_name;
  listed.name = raw_name;
  listed.minecraft_version = game_version;
  for (const LegacyLibrary& library : libraries) {
    const auto coordinate = parse_library_coordinate(library.name);
    const auto kind = coordinate ? loader_of(*coordinate) : std::nullopt;
    if (!kind) continue;
    std::string version = coordinate->version;
    // Removes the game version at either end: with "1.7.10", "1.7.10-10.13.4-1.7.10" becomes
    // "10.13.4".
    if (version.starts_with(game_version + "-")) version.erase(0, game_version.size() + 1);
    if (version.ends_with("-" + game_version))
      version.erase(version.size() - game_version.size() - 1);
    listed.modloader =
        instance::ImportedLoader{std::string(instance::loader_kind_name(*kind)), version};
    break;
  }
  // Only when no library reveals a loader is the folder name parsed for one; its version may then
  // be empty.
  if (!listed.modloader) {
    const auto own = instance::parse_loader_from_version_id(raw_name);
    if (const auto* named = std::get_if<instance::SpecificVersion>(&own); named && named->loader) {
      listed.modloader =
          instance::ImportedLoader{std::string(instance::loader_kind_name(named->loader->kind)),
                                   named->loader->version.value_or("")};
    }
  }
  for (const LegacyLibrary& library : libraries) {
    const auto coordinate = parse_library_coordinate(library.name);
    if (!coordinate || !util::text::equals_ascii_ci(coordinate->group, "optifine") ||
        !util::text::equals_ascii_ci(coordinate->artifact, "optifine"))
      continue;
    // Drops everything up to the first underscore: "1.12.2_HD_U_G5" leaves "HD_U_G5" for the note.
    const auto underscore = coordinate->version.find('_');
    const std::string rest = underscore == std::string::npos
                                 ? std::string()
                                 : coordinate->version.substr(underscore + 1);
    listed.notes = rest.empty() ? std::string("OptiFine") : "OptiFine " + rest;
    break;
  }

  const std::string family = family_of(chain);
  const fs::path game_dir = version_game_folder(root, raw_name, family, separation);
  if (takes_library_mods(chain))
    read.extra_mod_files = mod_library_files(root / "libraries", libraries);
  // Must run before the extra mods are added to `listed.mod_count` below.
  instance::count_instance_content(game_dir, listed);
  std::set<std::string> extra_names;
  std::uint64_t extra = 0;
  for (const fs::path& mod : read.extra_mod_files) {
    const std::string name = mod.filename().string();
    std::error_code ec;
    // A library mod counts once per file name, and not if the mods folder already holds a file of
    // that name. With 10 mods counted and 3 extra jars, one of them present there, the total is 12
    // before capping.
    if (extra_names.insert(name).second && !fs::is_regular_file(game_dir / "mods" / name, ec))
      ++extra;
  }
  listed.mod_count = instance::capped_count(listed.mod_count + extra);
  // Only one warning can be set, and the shared folder takes precedence over the transformer
  // libraries.
  if (instance::same_components(game_dir, root)) {
    listed.warning = "shared_game_dir";
  } else {
    for (const LegacyLibrary& library : libraries) {
      if (library.type && *library.type == "forge_transformer") {
        listed.warning = "unsupported_transformers";
        break;
      }
    }
  }
  read.game_dir = game_dir;
  return read;
}

// Folders named in settings come before the default places. The list is neither checked for
// existence nor freed of duplicates here.
std::vector<fs::path> LegacyLauncherReader::candidate_roots(
    const std::vector<fs::path>& base_dirs) const {
  std::vector<fs::path> roots;
  for (const SettingsFile& file : global_settings_files(base_dirs)) {
    if (const auto settings = read_game_dir_settings(file.path); settings && settings->game_dir)
      roots.push_back(*settings->game_dir);
  }
  for (const fs::path& base : base_dirs) {
    roots.push_back(launcher_folder(base) / "game");
    roots.push_back(base / ".minecraft");
  }
  return roots;
}

fs::path LegacyLauncherReader::instances_dir(const fs::path& root) const {
  return root / "versions";
}

bool LegacyLauncherReader::is_instance_dir(const fs::path& folder) const {
  const std::string name = folder.filename().string();
  if (name.empty() || !util::text::is_valid_utf8(name)) return false;
  std::error_code ec;
  // The JSON file must bear the folder's name, the same layout that read_version opens.
  return fs::is_regular_file(folder / (name + ".json"), ec);
}

bool LegacyLauncherReader::looks_like_root(const fs::path& folder) const {
  std::error_code ec;
  return fs::is_directory(folder / "versions", ec) &&
         fs::is_regular_file(folder / "tlauncher_profiles.json", ec);
}

std::optional<fs::path> LegacyLauncherReader::root_hint(const fs::path& folder) const {
  std::vector<SettingsFile> candidates = settings_files_in(folder);
  candidates.push_back({folder / "legacy.properties", DefaultGameDir::kNamedMinecraft});
  for (const SettingsFile& file : candidates) {
    const auto settings = read_game_dir_settings(file.path);
    if (!settings) continue;
    fs::path candidate = settings->game_dir ? *settings->game_dir : folder / "game";
    if (looks_like_root(candidate)) return candidate;
    // The first readable settings file settles the matter: if its folder does not look like a
    // root, later files are not tried.
    return std::nullopt;
  }
  return std::nullopt;
}

std::optional<instance::ImportedInstance> LegacyLauncherReader::read_instance(
    const fs::path& root, const fs::path& folder) const {
  return read_legacy_version(root, folder,
                             game_dir_separation(root, instance::launcher_base_dirs()));
}

std::vector<std::optional<instance::ImportedInstance>> LegacyLauncherReader::read_instances(
    const fs::path& root, const std::vector<fs::path>& folders) const {
  // The separation depends only on the root, so the settings files are searched once for all
  // folders rather than once per version. The result keeps one entry per folder, in order, empty
  // where a version could not be read.
  const GameDirSeparation separation = game_dir_separation(root, instance::launcher_base_dirs());
  std::vector<std::optional<instance::ImportedInstance>> read;
  for (const fs::path& folder : folders)
    read.push_back(read_legacy_version(root, folder, separation));
  return read;
}

}  // namespace fernwick::import::legacy
