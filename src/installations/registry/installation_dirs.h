#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "installations/registry/installation.h"
#include "installations/registry/installation_context.h"

namespace fernwick::installations::registry {

/// The installation's own `game_directory`, else the installations folder joined with its id.
std::filesystem::path installation_game_dir(const Installation& installation,
                                            const InstallationContext& context);

/// The installation's own `launch_directory`, else the default game folder itself.
std::filesystem::path installation_launch_dir(const Installation& installation,
                                              const InstallationContext& context);

/// The type name of `version` by the published list; "unknown" without one.
std::string version_type_of(std::string_view version, const InstallationContext& context);

/// A fresh installation: id and name `name`, `version` and its type, created now, nothing else
/// set. Writes nothing.
Installation new_installation(const std::string& name, const std::string& version,
                              const InstallationContext& context);

/// Prepares a game directory: the folders mods, resourcepacks, shaderpacks and saves and the
/// empty files options.txt, hotbar.nbt, optionsshaders.txt, optionsof.txt and servers.dat where
/// neither the game directory nor the default game folder has them. The default game folder
/// itself is never prepared. Throws InstallationError with the system's text.
void create_installation_files(const Installation& installation,
                               const InstallationContext& context);

/// True when `path` is `folder` or lies below it, compared component by component.
bool is_within(const std::filesystem::path& path, const std::filesystem::path& folder);

/// The name rule of a new installation: its version when the name is empty, then without
/// surrounding blanks.
void settle_name(Installation& installation);

/// The whole milliseconds since 1970 now; 0 for a clock before 1970.
serde::uint128 now_millis();

}  // namespace fernwick::installations::registry
