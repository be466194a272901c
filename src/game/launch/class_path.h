#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fernwick::game::launch {

/// What the class path reads of one library of the merged version file.
struct ClassPathLibrary {
  std::string name;
  /// Whether the library's rules allow it on this machine.
  bool rules_allow = true;
  std::optional<std::string> artifact_path;
  std::optional<std::string> artifact_url;
};

/// The key under which two libraries count as the same one: the name without its version
/// ("org.lwjgl:lwjgl:3.3.1:natives-linux" → "org.lwjgl:lwjgl:natives-linux").
std::string library_key(std::string_view name);

/// The class path text: the libraries from the last to the first (a later library wins over an
/// earlier one with the same key), skipping those of other machines, then the client jar unless
/// the main class loads the game by itself. Entries are joined with the platform separator.
std::string build_class_path(const std::vector<ClassPathLibrary>& libraries,
                             std::string_view library_directory,
                             const std::optional<std::string>& client_jar,
                             std::string_view main_class, std::string_view machine_architecture);

}  // namespace fernwick::game::launch
