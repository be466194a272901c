#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace fernwick::skins::library {

/// Largest file read whole for the page: a picked skin or cape, or a library image.
inline constexpr std::uint64_t kChosenFileLimit = 4u << 20;

/// The whole regular file at `path` (a text from the page), at most kChosenFileLimit bytes.
/// Throws LibraryError with the file system's text: a folder, a pipe or a device
/// ("Invalid argument (os error 22)"), a larger file ("File too large (os error 27)"), a path
/// holding a NUL byte.
std::string read_chosen_file(std::string_view path);

/// The same for a path the library made.
std::string read_image_file(const std::filesystem::path& path);

/// Replaces the file at `path` with `bytes` through a temporary file renamed into place.
/// Throws LibraryError with the file system's text.
void write_image_file(const std::filesystem::path& path, std::string_view bytes);

}  // namespace fernwick::skins::library
