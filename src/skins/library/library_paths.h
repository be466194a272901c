#pragma once

#include <filesystem>
#include <string_view>

namespace fernwick::skins::library {

/// The library folder: "launcher_skins" in the default game directory of the settings now in
/// force. Nothing is created.
std::filesystem::path skin_library_dir();

/// Whether an id can be the stem of a library file: not empty, not "." or "..", without "/",
/// "\", ":" or a NUL byte. The ids the library gives out always are.
bool is_plain_id(std::string_view id);

/// The check of an id that a command received: throws LibraryError "Скин не найден" for an id
/// that is not plain, which names no library file.
void require_plain_id(std::string_view id);

/// "{id}.png" and "{id}.cape.png" in the library folder. Throws LibraryError
/// "Invalid filename" for an id that is not plain.
std::filesystem::path saved_skin_path(std::string_view id);
std::filesystem::path saved_skin_cape_path(std::string_view id);

}  // namespace fernwick::skins::library
