#pragma once

#include <span>
#include <string_view>

#include "game/loaders/listed_loader_version.h"
#include "game/loaders/loader_install_request.h"
#include "settings/loader_type.h"

// The one table of mod loaders: a row per loader says how it is installed, where its version
// list is read and which JVM flag its game gets. The loader's name and the infix of its version
// folders belong to its type (settings/loader_type.h). docs/loaders.md says how to add one.
namespace fernwick::game::loaders {

struct LoaderRow {
  settings::ModloaderType type;
  /// Installs the game version, then the loader, into the request's launch folder.
  InstallResult (*install)(LoaderInstallRequest request);
  /// The loader version the published list names for a game version (the fast start's choice).
  ListedVersion (*listed_version)(std::string game_version);
  /// A JVM flag the game gets with this loader; empty for none.
  std::string_view jvm_flag;
};

/// Every loader, in the order of the type's declaration.
std::span<const LoaderRow> loader_table();

/// The row of `type`.
const LoaderRow& loader_row(settings::ModloaderType type);

}  // namespace fernwick::game::loaders
