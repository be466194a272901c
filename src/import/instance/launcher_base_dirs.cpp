/*
 * Builds the ordered list of folders to search for other launchers' data, from the platform's base
 * folder, the XDG variables and their usual defaults.
 */
#include "import/instance/launcher_base_dirs.h"

#include <algorithm>
#include <cstdlib>

#include "platform/known_folders.h"

namespace fernwick::import::instance {
namespace fs = std::filesystem;
namespace {

// An XDG variable counts only when it holds an absolute path.
void add_xdg(std::vector<fs::path>& dirs, const char* variable) {
  // An unset variable is null and an empty one is not an absolute path, so both add nothing.
  const char* value = std::getenv(variable);
  if (value != nullptr && fs::path(value).is_absolute()) dirs.emplace_back(value);
}

}  // namespace

std::vector<fs::path> launcher_base_dirs() {
  const fs::path home = platform::base_folder();
  std::vector<fs::path> candidates{home};
  add_xdg(candidates, "XDG_DATA_HOME");
  candidates.push_back(home / ".local" / "share");
  candidates.push_back(home / ".var" / "app");
  candidates.push_back(home);
  add_xdg(candidates, "XDG_CONFIG_HOME");
  candidates.push_back(home / ".config");
  std::vector<fs::path> dirs;
  for (fs::path& dir : candidates) {
    dir = dir.lexically_normal();
    // The first occurrence keeps its place: with XDG_DATA_HOME set to ~/.local/share, the default
    // after it is dropped.
    if (std::ranges::find(dirs, dir) == dirs.end()) dirs.push_back(std::move(dir));
  }
  return dirs;
}

}  // namespace fernwick::import::instance
