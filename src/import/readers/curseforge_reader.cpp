/*
 * Finds CurseForge instance folders and reads minecraftinstance.json into a typed CfInstance, from
 * which it fills an ImportedInstance. A folder with no usable name, file or game version yields
 * nothing, while a missing loader or icon does not stop the import.
 */
#include <system_error>

#include "import/instance/instance_files.h"
#include "import/instance/json_file.h"
#include "import/instance/loader_id.h"
#include "import/readers/curseforge_instance.h"
#include "import/readers/folder_readers.h"

namespace fernwick::import::readers {
namespace fs = std::filesystem;

std::vector<fs::path> CurseForgeReader::candidate_roots(
    const std::vector<fs::path>& base_dirs) const {
  return installation::names_below(base_dirs, {"curseforge/minecraft", "CurseForge/minecraft"});
}

fs::path CurseForgeReader::instances_dir(const fs::path& root) const { return root / "Instances"; }

bool CurseForgeReader::is_instance_dir(const fs::path& folder) const {
  std::error_code ec;
  return fs::exists(fs::status(folder / "minecraftinstance.json", ec));
}

std::optional<instance::ImportedInstance> CurseForgeReader::read_instance(
    const fs::path& /*root*/, const fs::path& folder) const {
  const auto id = instance::folder_name(folder);
  if (!id) return std::nullopt;
  const auto file = instance::read_json_file<CfInstance>(folder / "minecraftinstance.json",
                                                         instance::kLargeJsonFileCap);
  if (!file) return std::nullopt;
  instance::ImportedInstance read;
  auto& listed = read.listed;
  listed.id = *id;
  listed.name = file->name.empty() ? *id : file->name;
  listed.minecraft_version = file->game_version;
  // The loader's own game version is a fallback for an empty gameVersion; if both are empty the
  // instance is dropped below.
  if (listed.minecraft_version.empty() && file->base_mod_loader)
    listed.minecraft_version = file->base_mod_loader->minecraft_version;
  if (listed.minecraft_version.empty()) return std::nullopt;
  if (file->base_mod_loader) {
    const std::string& name = file->base_mod_loader->name;
    // Splits at the first dash, as versions may hold more: "neoforge-1.20.1-47.1.96" gives
    // "neoforge" and "1.20.1-47.1.96".
    const auto dash = name.find('-');
    // Needs at least one character after the dash, so "forge-" sets no loader.
    if (dash != std::string::npos && dash + 1 < name.size()) {
      if (const auto kind = instance::loader_kind_from_name(name.substr(0, dash))) {
        listed.modloader = instance::ImportedLoader{std::string(instance::loader_kind_name(*kind)),
                                                    name.substr(dash + 1)};
      }
    }
  }
  if (file->profile_image_path) {
    listed.icon_path =
        instance::encode_named_icon(folder, *file->profile_image_path, icons_confined());
  }
  // Covers both a missing profileImagePath and one that gave no icon.
  if (!listed.icon_path) listed.icon_path = instance::first_image_in_dir(folder);
  read.game_dir = instance::first_existing_path(folder, {""});
  instance::count_instance_content(read.game_dir, listed);
  return read;
}

}  // namespace fernwick::import::readers
