#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "store/domain.h"
#include "installations/content/content_kind.h"

namespace fernwick::content::providers {

/// The content kind a page's content type names: "resourcepacks" resource packs, "shaders"
/// shader packs, anything else (and none) mods. Exact, case-sensitive.
const installations::content::ContentKind& content_kind_for_type(
    const std::optional<std::string>& content_type);

/// The kind whose folder name is the folder's last component; mods for any other folder.
const installations::content::ContentKind& content_kind_of_folder(
    const std::filesystem::path& folder);

/// The installation's content folder for the content type (not created here). Throws
/// ProviderError "Installation not found".
std::filesystem::path content_dir_for_kind(const std::string& installation_id,
                                           const std::optional<std::string>& content_type);

/// The store domain the folder's last component names exactly ("mods", "resourcepacks",
/// "shaderpacks"); none for any other folder.
std::optional<store::Domain> content_domain_of_folder(const std::filesystem::path& folder);

/// How many content downloads may run at once: the `parallel_downloads` setting held to 1..16.
std::uint16_t content_download_concurrency();

/// Whether a file name that a service sent may become a path in a content folder: one plain
/// name, not empty, without "/", "\\", ":" or NUL, and not "." or "..".
bool is_plain_file_name(std::string_view name);

/// The folder joined with a file name from a service; throws ProviderError
/// "Invalid file name {}" (the name as a JSON string) unless it is a plain name.
std::filesystem::path file_in_content_dir(const std::filesystem::path& folder,
                                          std::string_view name);

}  // namespace fernwick::content::providers
