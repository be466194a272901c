/*
 * Builds the paths of installed runtimes by joining names, without touching the disk. The path
 * functions insert the component unchecked, so it must pass is_runtime_component_name first.
 */
#include "game/java/runtime_layout.h"

#include <string>

#include "platform/system_info.h"
#include "util/file/path_inside.h"

namespace fernwick::game::java {

namespace fs = std::filesystem;

bool is_runtime_component_name(std::string_view component) {
  // Separators are refused as well, since "a/b" would span two folders.
  return util::file::stays_inside(component) &&
         component.find_first_of("/\\") == std::string_view::npos;
}

fs::path runtime_folder(const fs::path& game_dir, std::string_view component) {
  return game_dir / "runtime" / std::string(component);
}

// The component appears twice: "x" gives runtime/x/linux/x.
fs::path runtime_root(const fs::path& game_dir, std::string_view component) {
  return runtime_folder(game_dir, component) / std::string(platform::kRulesOsName) /
         std::string(component);
}

fs::path runtime_java_path(const fs::path& game_dir, std::string_view component, bool compiler) {
  return runtime_root(game_dir, component) / "bin" /
         (compiler ? std::string("javac") : std::string(platform::kJavaExecutable));
}

}  // namespace fernwick::game::java
