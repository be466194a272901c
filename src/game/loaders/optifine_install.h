#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include "game/loaders/forge_installer.h"
#include "game/loaders/optifine_jar.h"
#include "game/versions/loader_version_lists.h"

// Installs the chosen OptiFine build: with Forge as a mod jar in the mods folder, without a mod
// loader as a library with its own version file that the launch lays over the game version.
namespace fernwick::game::loaders {

/// Where the downloaded jar is kept: libraries/optifine/OptiFine/<mc>_<type>_<patch>/
/// OptiFine-<mc>_<type>_<patch>.jar under the game folder.
std::filesystem::path optifine_library_jar(const std::filesystem::path& game_dir,
                                           const versions::OptifineVersion& choice);

/// "Optifine-<mc>-<type>-<patch>.jar", the name it has in the mods folder.
std::string optifine_mod_jar_name(const versions::OptifineVersion& choice);

/// "<game>-optifine-<type>_<patch>".
std::string optifine_version_id(std::string_view game_version,
                                const versions::OptifineVersion& choice);

struct OptifineInstallRequest {
  versions::OptifineVersion choice;
  bool with_mod_loader = false;
  std::string game_version;
  /// Holds the versions and libraries.
  std::filesystem::path game_dir;
  /// Where the mod jar goes with a mod loader; empty: game_dir/mods.
  std::filesystem::path mods_dir;
};

/// Brings the jar (cached, direct or through the download page), then places it as a mod or
/// writes the library version file. Newer game versions run OptiFine through the launch wrapper
/// the jar itself carries (its launchwrapper-of.txt names the version; the jar entry is taken
/// through `jar`, which reads the OptiFine jar). A version that is already installed (version
/// file and every library in place, the jar valid) is left as it is.
std::expected<void, std::string> install_optifine(const OptifineInstallRequest& request,
                                                  const OptifineFetchers& fetchers,
                                                  const InstallerArchive& jar);

}  // namespace fernwick::game::loaders
