/*
 * Checks and takes apart the paths a pack names, working on the text alone without looking at the
 * disk.
 */
#include "content/modpacks/pack_paths.h"

#include <fmt/format.h>

#include "archive/entry_guard.h"
#include "content/modpacks/modpack_error.h"

namespace fernwick::content::modpacks {

std::filesystem::path checked_pack_path(std::string_view path) {
  auto checked = archive::checked_entry_path(path);
  if (!checked) {
    std::string shown(path);
    // A NUL would end the message early wherever it is read as a C string.
    for (char& c : shown) {
      if (c == '\0') c = '?';
    }
    throw ModpackError(fmt::format("Invalid path in modpack: {}", shown));
  }
  return *checked;
}

std::string jar_stem(std::string_view path) {
  const auto slash = path.find_last_of("/\\");
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  while (name.ends_with(".jar")) name.remove_suffix(4);
  return std::string(name);
}

bool is_pack_mod_jar(std::string_view path) {
  std::string normal(path);
  for (char& c : normal) {
    if (c == '\\') c = '/';
  }
  constexpr std::string_view kMods = "mods/";
  // The shortest name that passes is "mods/.jar", 9 characters long.
  if (!normal.starts_with(kMods) || !normal.ends_with(".jar") || normal.size() < 9) return false;
  // The search starts behind "mods/", so "mods/a/b.jar" is turned down for its second slash.
  return normal.find('/', kMods.size()) == std::string::npos;
}

}  // namespace fernwick::content::modpacks
