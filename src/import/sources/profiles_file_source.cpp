/*
 * Lists and imports the profiles of launchers that keep them all in one JSON file under the root.
 * Both scan_instances and import_by_id read the file afresh and pass a profile through
 * profile_to_instance, so an import uses the same rules as the list. They differ on failure: the
 * scan leaves out what it cannot use, while the import throws ImportError. The environment
 * supplies the latest versions and the default game folder test; either function may be unset.
 */
#include "import/sources/profiles_file_source.h"

#include <system_error>

#include <fmt/format.h>

#include "import/installation/instance_conversion.h"
#include "import/instance/import_error.h"
#include "import/instance/instance_files.h"
#include "import/instance/json_file.h"
#include "import/instance/loader_id.h"
#include "util/text/utf8.h"

namespace fernwick::import::sources {
namespace fs = std::filesystem;
namespace {

// True for a missing text as well as one of whitespace alone, so both lead to the same fallback.
bool is_blank(const std::optional<std::string>& text) {
  return !text || util::text::trim_unicode_whitespace(*text).empty();
}

// Profiles an installer of a loader writes into the launcher's own default game folder.
bool is_installer_profile(const std::string& id, const LauncherProfile& profile) {
  // Both the id and the type must match, letter case included; a profile with id "forge" but
  // another type, or none, is kept.
  return (id == "forge" || id == "OptiFine" || id == "NeoForge") && profile.type &&
         *profile.type == "custom";
}

}  // namespace

std::vector<fs::path> ProfilesFileSource::candidate_roots(
    const std::vector<fs::path>& base_dirs) const {
  return installation::names_below(base_dirs, {".minecraft", "minecraft"});
}

bool ProfilesFileSource::looks_like_root(const fs::path& folder) const {
  std::error_code ec;
  // A folder of that name does not count, and an error while looking gives false instead of
  // throwing.
  return fs::is_regular_file(folder / profiles_file_, ec);
}

std::optional<fs::path> ProfilesFileSource::resolve_root(const fs::path& folder) const {
  // Only the picked folder itself is tested; neither its parents nor its subfolders are searched.
  if (looks_like_root(folder)) return folder;
  return std::nullopt;
}

std::optional<instance::ImportedInstance> ProfilesFileSource::profile_to_instance(
    const std::string& id, const LauncherProfile& profile, const fs::path& root) const {
  const auto parsed = instance::parse_loader_from_version_id(profile.last_version_id);
  std::string game_version;
  const instance::SpecificVersion* specific = std::get_if<instance::SpecificVersion>(&parsed);
  if (specific != nullptr) {
    // A version id that names no game version, even if it names a loader, leaves nothing to
    // install.
    if (!specific->game_version) return std::nullopt;
    game_version = *specific->game_version;
  } else {
    // Asked only for profiles that follow the latest version. What is not the latest release is
    // treated as the latest snapshot.
    const auto latest =
        environment_.latest_versions ? environment_.latest_versions() : std::nullopt;
    const bool release = std::holds_alternative<instance::LatestRelease>(parsed);
    // When the latest versions are not known, the raw lastVersionId is kept as the version. An
    // empty result, from either side, drops the profile at the next check.
    game_version =
        latest ? (release ? latest->release : latest->snapshot) : profile.last_version_id;
  }
  if (game_version.empty()) return std::nullopt;
  instance::ImportedInstance read;
  auto& listed = read.listed;
  listed.id = id;
  listed.name = is_blank(profile.name) ? game_version : profile.name;
  listed.minecraft_version = game_version;
  if (specific != nullptr && specific->loader) {
    listed.modloader =
        instance::ImportedLoader{std::string(instance::loader_kind_name(specific->loader->kind)),
                                 specific->loader->version.value_or("")};
  }
  if (specific != nullptr && specific->optifine) {
    // OptiFine is recorded as a note, not as the modloader: version "HD_U_I6" gives "OptiFine
    // HD_U_I6", and an empty version just "OptiFine".
    listed.notes =
        specific->optifine->empty() ? std::string("OptiFine") : "OptiFine " + *specific->optifine;
  }
  if (!is_blank(profile.java_dir)) listed.java_path = *profile.java_dir;
  if (!is_blank(profile.java_args)) listed.java_args = *profile.java_args;
  // Only an icon embedded as a data URI is taken; any other icon text leaves the instance without
  // one.
  if (profile.icon && profile.icon->size() >= 5 && profile.icon->starts_with("data:"))
    listed.icon_path = *profile.icon;
  // A relative game folder is the launcher's own relative to its root, not to wherever the
  // import happens to run.
  const fs::path game_dir = is_blank(profile.game_dir) ? root : root / fs::path(*profile.game_dir);
  instance::count_instance_content(game_dir, listed);
  // Sharing the launcher's root or the default game folder only marks the instance with a warning;
  // it is still listed and can be imported.
  const bool shared =
      instance::same_components(game_dir, root) ||
      (environment_.is_default_game_dir && environment_.is_default_game_dir(game_dir));
  if (shared) listed.warning = "shared_game_dir";
  read.game_dir = game_dir;
  return read;
}

std::vector<instance::ImportableInstance> ProfilesFileSource::scan_instances(
    const fs::path& root) const {
  std::vector<instance::ImportableInstance> instances;
  const auto file = instance::read_json_file<LauncherProfiles>(root / profiles_file_,
                                                               instance::kLargeJsonFileCap);
  // A missing or unreadable file counts as a launcher without profiles, not as an error.
  if (!file) return instances;
  const bool own_folder =
      environment_.is_default_game_dir && environment_.is_default_game_dir(root);
  for (const auto& [id, profile] : file->profiles) {
    // Installer profiles are hidden only when the root is the default game folder, and only from
    // the list: import_by_id does not apply this filter.
    if (own_folder && is_installer_profile(id, profile)) continue;
    // Only the listed part is kept; the game folder found here is dropped and worked out again on
    // import.
    if (auto read = profile_to_instance(id, profile, root))
      instances.push_back(std::move(read->listed));
  }
  sort_by_name(instances);
  return instances;
}

installation::ImportedInstallation ProfilesFileSource::import_by_id(
    const fs::path& root, std::string_view id, const installation::ImportContext& context) const {
  const auto file = instance::read_json_file<LauncherProfiles>(root / profiles_file_,
                                                               instance::kLargeJsonFileCap);
  if (!file) throw instance::ImportError(fmt::format("Failed to read {}", profiles_file_));
  // The map's comparator takes std::string keys only, so the view is copied for the search.
  const auto found = file->profiles.find(std::string(id));
  if (found == file->profiles.end())
    throw instance::ImportError(fmt::format("Profile not found: {}", id));
  const auto read = profile_to_instance(found->first, found->second, root);
  if (!read) throw instance::ImportError(fmt::format("Failed to parse profile: {}", id));
  // The root is the folder within which links may be followed during the copy.
  return installation::create_installation_from_instance(
      context, installation::instance_to_installation(*read), *read, {}, {.links_within = {root}});
}

}  // namespace fernwick::import::sources
