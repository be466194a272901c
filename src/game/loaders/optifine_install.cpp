/*
 * Installs an OptiFine build in one of two forms that share the same cached library jar. The
 * build's parts are checked first, then the jar is validated or downloaded. With a mod loader the
 * jar is copied to the mods folder and the work ends there. Otherwise the launch wrapper is
 * settled, and a version file that inherits from the game version is written last, so a failure in
 * an earlier step writes no new version file.
 */
#include "game/loaders/optifine_install.h"

#include <system_error>

#include <fmt/format.h>

#include "core/log.h"
#include "game/loaders/loader_version_file.h"
#include "game/loaders/maven_path.h"
#include "game/loaders/optifine_log.h"
#include "game/versions/version_file_reader.h"
#include "platform/atomic_file.h"
#include "platform/file_read.h"
#include "serde/json.h"
#include "serde/value.h"

namespace fernwick::game::loaders {
namespace {

namespace fs = std::filesystem;
using Failure = std::unexpected<std::string>;

// For example, "1.20.1", "HD_U" and "I6" give "1.20.1_HD_U_I6". It serves as the library's version
// in both the jar's path and its coordinate.
std::string build_name(const versions::OptifineVersion& choice) {
  return fmt::format("{}_{}_{}", choice.mcversion, choice.type, choice.patch);
}

bool regular_file(const fs::path& path) {
  std::error_code error;
  // The error_code overload makes a path that can't be examined count as no file instead of
  // throwing.
  return fs::is_regular_file(path, error);
}

/// True when the version file exists and lists only libraries that are on disk.
bool already_installed(const fs::path& game_dir, const std::string& id) {
  const auto path = versions::version_file_path(game_dir, id);
  if (!regular_file(path)) return false;
  auto manifest = versions::read_version_file_now(path);
  // A version file that can't be read counts as not installed, so the install goes on and writes
  // it anew.
  if (!manifest) return false;
  for (const auto& library : manifest->libraries) {
    auto relative = artifact_relative_path(library.name);
    // A name that doesn't convert to a path can't be looked up on disk, so it doesn't force a
    // reinstall.
    if (!relative) continue;
    const fs::path file = game_dir / "libraries" / *relative;
    if (!regular_file(file)) {
      optifine_log().info("OptiFine: {} is missing, reinstalling", file.string());
      return false;
    }
  }
  optifine_log().info("OptiFine: {} is already installed", id);
  return true;
}

// Reads the whole source into memory before touching the target, so an unreadable source leaves an
// existing target as it was. Exceptions from creating the folder or writing become the returned
// error.
std::expected<void, std::string> copy_file_atomically(const fs::path& from, const fs::path& to) {
  auto bytes = platform::read_file_bytes(from);
  if (!bytes)
    return Failure(fmt::format("Failed to read {}: {}", from.string(), bytes.error().message()));
  try {
    fs::create_directories(to.parent_path());
    platform::atomic_write_file(to, *bytes);
  } catch (const std::exception& error) {
    return Failure(std::string(error.what()));
  }
  return {};
}

/// The launch wrapper library: OptiFine's own for game versions whose jar carries one,
/// the classic one otherwise.
std::expected<std::string, std::string> launch_wrapper(const fs::path& game_dir,
                                                       const InstallerArchive& jar) {
  auto named = jar.read("launchwrapper-of.txt");
  if (!named) return Failure(named.error());
  // The outer result tells whether reading worked and the inner one whether the entry exists; only
  // a missing entry selects the classic wrapper.
  if (!*named) return std::string("net.minecraft:launchwrapper:1.12");
  std::string version = **named;
  // The version becomes part of a coordinate and of an entry name, so a line ending after it would
  // break both. "2.2\r\n" becomes "2.2".
  while (!version.empty() &&
         (version.back() == '\n' || version.back() == '\r' || version.back() == ' '))
    version.pop_back();
  const std::string coordinate = fmt::format("optifine:launchwrapper-of:{}", version);
  // The version comes from inside the jar, so the coordinate is checked before it becomes a path
  // to write to. With "2.2" the target is
  // libraries/optifine/launchwrapper-of/2.2/launchwrapper-of-2.2.jar.
  auto relative = artifact_relative_path(coordinate);
  if (!relative) return Failure(relative.error());
  const fs::path target = game_dir / "libraries" / *relative;
  std::error_code error;
  fs::create_directories(target.parent_path(), error);
  auto extracted = jar.extract(fmt::format("launchwrapper-of-{}.jar", version), target);
  if (!extracted) return Failure(extracted.error());
  // A successful call can still report that the entry wasn't there, which is fatal here because
  // the text file named it.
  if (!*extracted)
    return Failure(fmt::format("The OptiFine jar has no launchwrapper-of-{}.jar", version));
  return coordinate;
}

}  // namespace

fs::path optifine_library_jar(const fs::path& game_dir, const versions::OptifineVersion& choice) {
  const std::string name = build_name(choice);
  // This must stay the path that artifact_relative_path derives from "optifine:OptiFine:<build
  // name>", since the version file names the jar only by that coordinate.
  return game_dir / "libraries/optifine/OptiFine" / name / fmt::format("OptiFine-{}.jar", name);
}

std::string optifine_mod_jar_name(const versions::OptifineVersion& choice) {
  // The "Optifine-" prefix and ".jar" ending are what remove_stale_optifine_jars matches, so the
  // two must change together.
  return fmt::format("Optifine-{}-{}-{}.jar", choice.mcversion, choice.type, choice.patch);
}

std::string optifine_version_id(std::string_view game_version,
                                const versions::OptifineVersion& choice) {
  return fmt::format("{}-optifine-{}_{}", game_version, choice.type, choice.patch);
}

std::expected<void, std::string> install_optifine(const OptifineInstallRequest& request,
                                                  const OptifineFetchers& fetchers,
                                                  const InstallerArchive& jar) {
  const auto& choice = request.choice;
  // These parts go into file names and a coordinate, where a slash would add a folder and a colon
  // another coordinate part. The check therefore comes before any path is built from them.
  for (const auto* part : {&choice.mcversion, &choice.type, &choice.patch})
    if (part->empty() || part->find_first_of("/\\:") != std::string::npos || *part == "..")
      return Failure(fmt::format("Invalid OptiFine build {}", build_name(choice)));
  const fs::path library_jar = optifine_library_jar(request.game_dir, choice);
  const std::string id = optifine_version_id(request.game_version, choice);

  const bool jar_valid = fetchers.is_valid_jar(library_jar);
  // With a mod loader this shortcut is skipped, because the version file says nothing about the
  // copy in the mods folder. The jar's validity is tested separately since already_installed only
  // looks for files, not their content.
  if (!request.with_mod_loader && jar_valid && already_installed(request.game_dir, id)) return {};
  if (jar_valid) {
    optifine_log().info("OptiFine: using cached jar: {}", library_jar.string());
  } else {
    std::error_code error;
    fs::create_directories(library_jar.parent_path(), error);
    // The jar must be valid from here on: it is either copied as a mod or, without a mod loader,
    // searched for its launch wrapper.
    if (auto fetched = download_optifine_jar(library_jar, fetchers); !fetched) return fetched;
  }

  if (request.with_mod_loader) {
    // An empty mods folder in the request selects the one under the game folder.
    const fs::path mods = request.mods_dir.empty() ? request.game_dir / "mods" : request.mods_dir;
    return copy_file_atomically(library_jar, mods / optifine_mod_jar_name(choice));
  }

  auto wrapper = launch_wrapper(request.game_dir, jar);
  if (!wrapper) return Failure(wrapper.error());
  serde::Value::Array libraries{
      serde::Value(
          serde::Value::Object{{"name", fmt::format("optifine:OptiFine:{}", build_name(choice))}}),
      serde::Value(serde::Value::Object{{"name", *wrapper}})};
  // Only the differences from the game version are listed; inheritsFrom names the version that
  // supplies the rest.
  serde::Value version(serde::Value::Object{{"id", id},
                                            {"inheritsFrom", request.game_version},
                                            {"type", "release"},
                                            {"mainClass", "net.minecraft.launchwrapper.Launch"},
                                            {"libraries", serde::Value(std::move(libraries))}});
  // Game versions with one argument text take the tweaker at its end; newer ones in the list.
  auto game = versions::read_version_file_now(
      versions::version_file_path(request.game_dir, request.game_version));
  // A game version file that can't be read takes the list form as well.
  if (game && game->minecraft_arguments) {
    // The game's own argument text is repeated in front of the tweaker, so this value is complete
    // by itself.
    version.set("minecraftArguments",
                *game->minecraft_arguments + " --tweakClass optifine.OptiFineTweaker");
  } else {
    serde::Value::Array game_arguments{"--tweakClass", "optifine.OptiFineTweaker"};
    version.set(
        "arguments",
        serde::Value(serde::Value::Object{{"game", serde::Value(std::move(game_arguments))}}));
  }
  auto written = write_loader_version_file(request.game_dir, id, serde::to_json(version));
  if (!written) return Failure(written.error());
  return {};
}

}  // namespace fernwick::game::loaders
