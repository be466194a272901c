#pragma once

#include <expected>
#include <filesystem>
#include <string>

// Old Forge (game versions up to 1.5.2) was no library beside the game but a zip whose classes
// replace the game's own inside the client jar: a jar mod.
namespace fernwick::game::loaders {

/// Writes `target`, the loader's own client jar: every file entry of `mod_zip` laid over those
/// of `client_jar`, and no META-INF entry of either (the client's signature does not hold for
/// the changed classes). Entries that name no plain relative path (absolute, "..", links) are
/// left out. The jar is written beside `target` and renamed into place, so `target` is whole
/// or as it was. Blocking. The error is the archive's or the file system's text.
std::expected<void, std::string> write_jar_mod(const std::filesystem::path& client_jar,
                                               const std::filesystem::path& mod_zip,
                                               const std::filesystem::path& target);

}  // namespace fernwick::game::loaders
