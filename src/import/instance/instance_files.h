#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "import/instance/imported_instance.h"
#include "installations/registry/link_bounds.h"

namespace fernwick::import::instance {

/// The first of base/name (an empty name is the base itself) that exists as a file or a folder.
std::optional<std::filesystem::path> first_existing_path(
    const std::filesystem::path& base, std::initializer_list<std::string_view> names);

/// The image as a data URL, "data:{mime};base64,{bytes}", by its extension (png, jpg, jpeg,
/// webp, svg, ico, any letter case); nothing for another extension, a file that cannot be read
/// or one too large for an icon. With `bounds`, a file that really lies outside them is not read.
std::optional<std::string> encode_icon_file(
    const std::filesystem::path& file,
    const installations::registry::LinkBounds* bounds = nullptr);

/// The icon a launcher's file names by `path`: a relative path is joined to the instance folder,
/// an absolute one stands for itself unless `confined`, when only files inside the instance
/// folder are taken.
std::optional<std::string> encode_named_icon(const std::filesystem::path& instance_folder,
                                             std::string_view path, bool confined);

/// The icon of `key` in an icons folder: key.png, .webp, .jpg, .jpeg, .svg, .ico in that order,
/// the first that encodes. A key that names a path ("/", "\\", "..") finds nothing: it would
/// reach outside the icons folder.
std::optional<std::string> find_icon_by_key(
    const std::filesystem::path& icons_dir, std::string_view key,
    const installations::registry::LinkBounds* bounds = nullptr);

/// The first PNG, JPEG or WEBP file of the folder's listing that encodes (within `bounds`).
std::optional<std::string> first_image_in_dir(
    const std::filesystem::path& folder,
    const installations::registry::LinkBounds* bounds = nullptr);

/// Files (not folders) of the folder whose names, lower-cased, end with either suffix.
std::uint32_t count_files_with_suffixes(const std::filesystem::path& folder, std::string_view first,
                                        std::string_view second);

/// Fills the four content counts from the game folder; with none they stay 0.
void count_instance_content(const std::optional<std::filesystem::path>& game_dir,
                            ImportableInstance& instance);

/// The last component of a folder as text (invalid UTF-8 replaced); nothing when it has none.
std::optional<std::string> folder_name(const std::filesystem::path& folder);

/// Whether two paths are equal component by component as written (separators and a final
/// separator aside).
bool same_components(const std::filesystem::path& a, const std::filesystem::path& b);

/// Whether two paths name the same place: canonical forms where the system gives them, the
/// paths as written otherwise, compared component by component.
bool same_location(const std::filesystem::path& a, const std::filesystem::path& b);

/// Whether `name` can stand as one folder below another: not empty, not "." or "..", made of
/// ASCII letters, digits, ".", "_" and "-" only. Names read from other launchers' files (component
/// uids) must pass before they become paths.
bool is_plain_name(std::string_view name);

}  // namespace fernwick::import::instance
