/*
 * Reads version files from disk and reshapes them for the launch. The chain is loaded first,
 * giving one merged manifest with a Java version filled in; the two converters then take from it
 * the arguments and the libraries. Rules are evaluated during the conversion, so later code sees
 * plain flags instead of conditions.
 */
#include "game/launch/version_chain.h"

#include "core/log.h"
#include "game/versions/rules.h"
#include "game/versions/version_file_reader.h"
#include "game/versions/version_merge.h"

namespace fernwick::game::launch {
namespace {

// The file is named after its folder: id "1.20.1" reads versions_dir/1.20.1/1.20.1.json.
std::expected<versions::MinecraftVersionManifest, GameError> read(
    const std::filesystem::path& versions_dir, const std::string& id) {
  auto manifest = versions::read_version_file_now(versions_dir / id / (id + ".json"));
  if (!manifest) {
    return std::unexpected(GameError(GameErrorKind::kManifestError, manifest.error().what()));
  }
  return std::move(*manifest);
}

// The Java assumed when no version file involved names one: major version 8.
versions::JavaVersion legacy_java() { return {"jre-legacy", 8}; }

// Keeps the order of the list. A plain string becomes a text entry that is allowed; a conditional
// one has empty text, its values in the last field and the outcome of its rules as the flag, so
// refused arguments stay in the list.
std::vector<VersionArgument> arguments_of(const std::vector<versions::Argument>& list) {
  std::vector<VersionArgument> result;
  for (const auto& entry : list) {
    if (const auto* text = std::get_if<std::string>(&entry)) {
      result.push_back({*text, false, true, {}});
    } else {
      const auto& conditional = std::get<versions::SpecificalArgument>(entry);
      result.push_back(
          {"", true, versions::rules_allow(conditional.rules), conditional.value.items});
    }
  }
  return result;
}

}  // namespace

std::expected<versions::MinecraftVersionManifest, GameError> load_version_chain(
    const std::filesystem::path& versions_dir, const std::string& top_id,
    const std::string& game_version) {
  auto top = read(versions_dir, top_id);
  if (!top) return top;
  // inherits_from wins when both are set: with "1.20.1" there and "1.20" in client_version, the
  // parent is 1.20.1.
  const std::string parent_id =
      !top->inherits_from.empty() ? top->inherits_from : top->client_version;
  if (!parent_id.empty()) {
    log::logger("game::bootstrap::builder").debug("Inherits: {}", parent_id);
    auto parent = read(versions_dir, parent_id);
    if (!parent) return parent;
    // The child is merged into the parent, so the parent holds the result and top is used up.
    versions::merge_version_manifest(*parent, std::move(*top));
    // Checked after the merge, so the old default applies only if the merged manifest still has no
    // Java version.
    if (!parent->java_version) parent->java_version = legacy_java();
    return parent;
  }
  // Here the file is the game version's own, and reading it a second time would add nothing.
  if (top_id == game_version) {
    if (!top->java_version) top->java_version = legacy_java();
    return top;
  }
  auto own = read(versions_dir, game_version);
  if (!own) return std::unexpected(own.error());
  // Replaces even a Java version that the top file names itself.
  top->java_version = own->java_version ? own->java_version : legacy_java();
  return top;
}

LaunchVersion launch_version_of(const versions::MinecraftVersionManifest& manifest) {
  LaunchVersion version;
  version.main_class = manifest.main_class;
  version.assets = manifest.assets;
  version.minecraft_arguments = manifest.minecraft_arguments;
  // Kept apart from the lists, since empty lists alone cannot tell a missing block from an empty
  // one.
  version.has_arguments_block = manifest.arguments.has_value();
  if (manifest.arguments) {
    version.jvm = arguments_of(manifest.arguments->jvm);
    version.game = arguments_of(manifest.arguments->game);
  }
  return version;
}

std::vector<ClassPathLibrary> class_path_libraries_of(
    const versions::MinecraftVersionManifest& manifest) {
  std::vector<ClassPathLibrary> libraries;
  libraries.reserve(manifest.libraries.size());
  for (const auto& library : manifest.libraries) {
    // Libraries refused by their rules are kept too, with the flag false, so the result matches
    // the manifest entry for entry.
    ClassPathLibrary entry{library.name, versions::rules_allow(library.rules), std::nullopt,
                           std::nullopt};
    if (library.downloads && library.downloads->artifact) {
      entry.artifact_path = library.downloads->artifact->path;
      entry.artifact_url = library.downloads->artifact->url;
    }
    libraries.push_back(std::move(entry));
  }
  return libraries;
}

}  // namespace fernwick::game::launch
