/*
 * Turns the launch's copies into a program, its arguments, a working folder and an environment.
 * prepare_command settles the version id, loads the chain of version files and lays OptiFine and
 * the components over it. From that it derives the paths and the class path, resolves the
 * settings, and fills in placeholders and arguments. The first stage that fails returns its error
 * and ends the work. Building has effects on disk too: it may copy old assets and rewrite
 * options.txt.
 */
#include "game/launch/prepare_command.h"

#include "core/log.h"
#include "game/launch/class_path.h"
#include "game/launch/client_jar.h"
#include "game/launch/command_line.h"
#include "game/launch/legacy_assets.h"
#include "game/launch/options_file.h"
#include "game/launch/version_chain.h"
#include "game/launch/version_overlays.h"
#include "platform/system_info.h"
#include "platform/utf8_locale.h"
#include "settings/loader_type.h"

namespace fernwick::game::launch {
namespace {

// A relative path is resolved against the process's working folder; if that fails, the path is
// used as given. Normalising works on the text alone, so "a/../b" becomes "b" without looking at
// links.
std::string full_path(const std::filesystem::path& path) {
  std::error_code error;
  auto absolute = std::filesystem::absolute(path, error);
  return (error ? path : absolute.lexically_normal()).string();
}

/// The settings of this launch: the installation's own values over the launcher's.
LaunchSettings settings_of(const CommandInputs& inputs) {
  const auto& own = inputs.installation;
  const auto& defaults = inputs.settings;
  LaunchSettings settings;
  // With 4096 set for the installation and 2048 for the launcher the result is 4096; with neither
  // it is 1024. For the texts below, an own value that is present but empty still wins over the
  // default.
  settings.memory_mb = own.memory_mb.value_or(defaults.memory_mb.value_or(1024));
  settings.java_args = own.java_args.value_or(defaults.java_args.value_or(""));
  settings.window_size = own.window_size ? own.window_size : defaults.window_size;
  settings.fullscreen = own.fullscreen ? own.fullscreen : defaults.fullscreen;
  settings.server = own.server.value_or(defaults.connect_to_server.value_or(""));
  settings.loader_jvm_flag = inputs.loader_jvm_flag;
  return settings;
}

std::string_view natives_classifier_for(std::string_view arch) {
  if (arch == "x86") return "natives-linux-x86";
  if (arch == "aarch64") return "natives-linux-arm64";
  // Every other name, "x86_64" included, ends up here.
  return "natives-linux";
}

}  // namespace

// Uses the game version even when a mod loader is chosen: "1.20.1" with "aarch64" ends in
// versions/1.20.1/natives/natives-linux-arm64.
std::string natives_directory_of(const LaunchInstallation& installation, std::string_view arch) {
  return full_path(installation.launch_dir / "versions" / installation.version / "natives" /
                   natives_classifier_for(arch));
}

VersionOverlays version_overlays_of(const LaunchInstallation& installation) {
  VersionOverlays overlays{.game_version = installation.version,
                           .optifine = {},
                           .component_uids = {},
                           .game_dir = installation.game_dir};
  if (!installation.modloader_type) overlays.optifine = installation.optifine;
  for (const auto& component : installation.components)
    overlays.component_uids.push_back(component.uid);
  return overlays;
}

std::optional<std::string> launch_version_id(const LaunchInstallation& installation) {
  if (!installation.modloader_type) return installation.version;
  // A loader without a version does not fall back to the plain game; prepare_command turns the
  // empty answer into kMissingData.
  if (!installation.modloader_version) return std::nullopt;
  return settings::loader_version_id(*installation.modloader_type, installation.version,
                                     *installation.modloader_version);
}

std::expected<PreparedLaunch, GameError> prepare_command(const CommandInputs& inputs) {
  const auto& installation = inputs.installation;
  const auto& java = inputs.java;
  const auto versions_dir = installation.launch_dir / "versions";
  const auto top_id = launch_version_id(installation);
  if (!top_id) return std::unexpected(GameError(GameErrorKind::kMissingData, "modloader version"));
  // The two ids are equal without a mod loader; with one, the first names the loader's version and
  // the last stays the game version.
  auto manifest = load_version_chain(versions_dir, *top_id, installation.version);
  if (!manifest) return std::unexpected(manifest.error());
  // The overlays go onto the manifest before launch_version_of and class_path_libraries_of read
  // it, so both see them.
  if (auto laid = lay_version_overlays(*manifest, installation.launch_dir,
                                       version_overlays_of(installation));
      !laid)
    return std::unexpected(laid.error());
  const auto version = launch_version_of(*manifest);

  const auto library_directory = full_path(installation.launch_dir / "libraries");
  std::optional<std::string> client_jar;
  if (const auto jar = client_jar_of(installation, versions_dir)) client_jar = full_path(*jar);
  LaunchPaths paths;
  paths.java_path = java.java_path;
  paths.library_directory = library_directory;
  paths.classpath = build_class_path(class_path_libraries_of(*manifest), library_directory,
                                     client_jar, version.main_class, platform::architecture());
  paths.natives_directory = java.natives_directory;
  paths.game_directory = installation.game_dir.string();
  paths.assets_root = full_path(installation.launch_dir / "assets");
  // An absent assets name compares unequal, so such a version keeps the usual assets root.
  if (version.assets == kPre16AssetIndex) {
    // The oldest versions read their assets from the game folder's resources.
    const auto legacy = installation.launch_dir / "assets" / "virtual" / kPre16AssetIndex;
    const auto resources = installation.game_dir / "resources";
    log::logger("game::bootstrap::builder")
        .trace("Mapping {} to {}", legacy.string(), resources.string());
    copy_legacy_assets(legacy, resources);
    // Has to be set before launch_placeholders reads the paths.
    paths.assets_root = full_path(legacy);
  }
  paths.version_name = installation.version;

  const auto& identity = inputs.account.identity;
  AuthChoice auth;
  if (inputs.auth) {
    auth = *inputs.auth;
  } else {
    // Without the session stage an account of our own service starts offline.
    auth.offline_fallback = identity.kind == AccountKind::kFernwick;
  }
  const auto settings = settings_of(inputs);
  const auto values = launch_placeholders(paths, version, identity, auth, settings);
  auto arguments = launch_arguments(values, version, auth, identity.kind, settings);
  if (!arguments) return std::unexpected(arguments.error());
  // Comes after the last stage that can refuse the launch with an error, so a refused launch
  // leaves options.txt as it was.
  adjust_options_file(installation.game_dir, settings.fullscreen);

  PreparedLaunch prepared;
  prepared.java_path = java.java_path;
  prepared.command.program = java.java_path;
  // Copied, not moved, because command_line takes over the same vector further down.
  prepared.command.args = *arguments;
  prepared.command.working_dir = installation.game_dir;
  prepared.command.env = {{"APPDATA", installation.game_dir.string()},
                          {"FORMAT_MESSAGES_PATTERN_DISABLE_LOOKUPS", "true"}};
  // Java reads file names in the locale's character set: without a UTF-8 one, an installation
  // folder with a non-ASCII name cannot be opened by the game.
  for (auto& variable : platform::utf8_locale_env()) prepared.command.env.push_back(variable);
  prepared.command_line = std::move(*arguments);
  // Only command_line starts with the program: for "/opt/java" and one argument "-Xmx1024m" it
  // holds both, while command.args holds just "-Xmx1024m".
  prepared.command_line.insert(prepared.command_line.begin(), java.java_path);
  // The identity's own token is listed whatever the session stage chose; a session adds its token
  // as a second entry.
  prepared.secrets = {identity.access_token};
  if (auth.session) prepared.secrets.push_back(auth.session->access_token);
  return prepared;
}

}  // namespace fernwick::game::launch
