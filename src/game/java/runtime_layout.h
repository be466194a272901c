#pragma once

#include <filesystem>
#include <string_view>

namespace fernwick::game::java {

/// Whether a component name (it comes from a downloaded version file) is one plain folder name,
/// so that the paths below stay inside the game folder's runtimes.
bool is_runtime_component_name(std::string_view component);

/// <game directory>/runtime/<component>: the folder of one installed runtime component.
std::filesystem::path runtime_folder(const std::filesystem::path& game_dir,
                                     std::string_view component);

/// <runtime folder>/linux/<component>: where the runtime's files land.
std::filesystem::path runtime_root(const std::filesystem::path& game_dir,
                                   std::string_view component);

/// The Java launcher of an installed runtime (<root>/bin/java), or its compiler (bin/javac).
std::filesystem::path runtime_java_path(const std::filesystem::path& game_dir,
                                        std::string_view component, bool compiler = false);

}  // namespace fernwick::game::java
