/*
 * Ties each loader type to its install function, version lookup and JVM flag in one compile-time
 * array that callers read whole or one row at a time. Both accessors refer to static storage, so
 * their results stay valid.
 */
#include "game/loaders/loader_table.h"

#include <array>

#include "game/loaders/loader_install.h"

namespace fernwick::game::loaders {
namespace {

using settings::ModloaderType;

constexpr std::array<LoaderRow, 4> kLoaders{{
    {ModloaderType::kForge, &install_forge, &listed_forge_version, {}},
    {ModloaderType::kNeoForge, &install_neoforge, &listed_neoforge_version, {}},
    {ModloaderType::kFabric, &install_fabric, &listed_fabric_version, {}},
    // Quilt's own windows would open outside the game.
    {ModloaderType::kQuilt, &install_quilt, &listed_quilt_version,
     "-Dloader.disable_forked_guis=true"},
}};

static_assert(kLoaders.size() == settings::kLoaderIdentities.size(),
              "every loader type has a row");

}  // namespace

std::span<const LoaderRow> loader_table() { return kLoaders; }

const LoaderRow& loader_row(settings::ModloaderType type) {
  for (const auto& row : kLoaders) {
    if (row.type == type) return row;
  }
  // Reached only when no row carries the type; the caller then gets the Forge row.
  return kLoaders.front();
}

}  // namespace fernwick::game::loaders
