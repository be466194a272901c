/*
 * Looks up a loader's name and folder infix in kLoaderIdentities, and joins version-folder ids
 * from the infix.
 */
#include "settings/loader_type.h"

namespace fernwick::settings {
namespace {

const LoaderIdentity& identity_of(ModloaderType type) {
  for (const auto& loader : kLoaderIdentities) {
    if (loader.type == type) return loader;
  }
  // Reached only for a value outside the enumerators, which then gets the first entry, Forge.
  return kLoaderIdentities.front();
}

}  // namespace

std::string_view loader_name(ModloaderType type) { return identity_of(type).name; }

std::string loader_version_id(ModloaderType type, std::string_view game_version,
                              std::string_view loader_version) {
  std::string id(game_version);
  id += identity_of(type).infix;
  id += loader_version;
  return id;
}

}  // namespace fernwick::settings
