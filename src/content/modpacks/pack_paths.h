#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace fernwick::content::modpacks {

/// A path a pack names (a file entry, an override entry) as a relative path that stays inside
/// the game directory: "/" and "\" both separate, "." steps are dropped. Throws ModpackError
/// "Invalid path in modpack: {path}" for an empty path, a root or drive, a ".." step or a NUL.
std::filesystem::path checked_pack_path(std::string_view path);

/// The last segment of a path (after the last "/" or "\") with every trailing ".jar" removed:
/// "mods/a.jar.jar" gives "a", "A.JAR" stays.
std::string jar_stem(std::string_view path);

/// Whether a pack path, "\" read as "/", is a jar directly in "mods" ("mods/x.jar", case-
/// sensitive): the files the lock file lists.
bool is_pack_mod_jar(std::string_view path);

}  // namespace fernwick::content::modpacks
