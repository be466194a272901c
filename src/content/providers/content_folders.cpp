/*
 * Maps content types, folders and file names to places in an installation, and checks names that
 * come from outside. Types and folders without a match of their own fall back to mods, while
 * content_domain_of_folder gives none. file_in_content_dir joins a name to a folder only after
 * is_plain_file_name has accepted it.
 */
#include "content/providers/content_folders.h"

#include <algorithm>

#include <fmt/format.h>

#include "content/providers/provider_error.h"
#include "store/installations_port.h"
#include "serde/json.h"
#include "settings/common_config.h"

namespace fernwick::content::providers {
namespace fs = std::filesystem;
namespace content = installations::content;

const content::ContentKind& content_kind_for_type(const std::optional<std::string>& content_type) {
  if (content_type == "resourcepacks") return content::kResourcePacks;
  if (content_type == "shaders") return content::kShaderPacks;
  return content::kMods;
}

const content::ContentKind& content_kind_of_folder(const fs::path& folder) {
  for (const auto* kind : {&content::kResourcePacks, &content::kShaderPacks}) {
    if (folder.filename() == kind->folder) return *kind;
  }
  return content::kMods;
}

fs::path content_dir_for_kind(const std::string& installation_id,
                              const std::optional<std::string>& content_type) {
  const auto place = store::installations_port()->find(installation_id);
  if (!place) throw ProviderError("Installation not found");
  return place->game_dir / content_kind_for_type(content_type).folder;
}

// The path needs both a parent and a last component: a bare "mods", or a path that ends in a
// separator, gives none.
std::optional<store::Domain> content_domain_of_folder(const fs::path& folder) {
  if (!folder.has_parent_path() || !folder.has_filename()) return std::nullopt;
  return store::domain_named(folder.filename().string());
}

std::uint16_t content_download_concurrency() {
  const std::uint16_t configured = settings::COMMON_CONFIG->with(
      [](const settings::CommonConfiguration& c) { return c.parallel_downloads; });
  // A setting of 0 becomes 1, so that downloads can still run, and 40 becomes 16.
  return std::clamp<std::uint16_t>(configured, 1, 16);
}

bool is_plain_file_name(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  // The length 4 is given because the set ends in NUL; without it the view would stop before the
  // NUL and names holding one would pass.
  return name.find_first_of(std::string_view("/\\:\0", 4)) == std::string_view::npos;
}

fs::path file_in_content_dir(const fs::path& folder, std::string_view name) {
  if (!is_plain_file_name(name)) {
    throw ProviderError(fmt::format("Invalid file name {}", serde::to_json(std::string(name))));
  }
  return folder / fs::path(std::string(name));
}

}  // namespace fernwick::content::providers
