/*
 * Finds ATLauncher instance folders and turns the instance.json of one into an ImportedInstance.
 * The reader goes from base folders to roots, from a root to its instances folder, and then tests
 * and reads single folders. Reading gives nothing when the folder name, the JSON or a game version
 * is missing; other gaps fall back to simpler values.
 */
#include <system_error>

#include "import/instance/instance_files.h"
#include "import/instance/json_file.h"
#include "import/instance/loader_id.h"
#include "import/readers/folder_readers.h"

namespace fernwick::import::readers {
namespace fs = std::filesystem;
using serde::Value;

namespace {

// Folds a missing key, a value of another type and an empty text into one nullopt, so callers can
// chain fallbacks with a plain test.
std::optional<std::string> non_empty_text(const Value* value) {
  if (value == nullptr || !value->is_string() || value->as_string().empty()) return std::nullopt;
  return value->as_string();
}

}  // namespace

std::vector<fs::path> AtLauncherReader::candidate_roots(
    const std::vector<fs::path>& base_dirs) const {
  // com.atlauncher.ATLauncher/data: the Flatpak build runs with that working folder.
  return installation::names_below(base_dirs,
                                   {"ATLauncher", "atlauncher", "com.atlauncher.ATLauncher/data"});
}

fs::path AtLauncherReader::instances_dir(const fs::path& root) const { return root / "instances"; }

bool AtLauncherReader::is_instance_dir(const fs::path& folder) const {
  std::error_code ec;
  // A folder that also holds mmc-pack.json is refused, even with an instance.json present.
  return fs::exists(fs::status(folder / "instance.json", ec)) &&
         !fs::exists(fs::status(folder / "mmc-pack.json", ec));
}

std::optional<instance::ImportedInstance> AtLauncherReader::read_instance(
    const fs::path& /*root*/, const fs::path& folder) const {
  const auto id = instance::folder_name(folder);
  if (!id) return std::nullopt;
  const auto file = instance::read_json_value(folder / "instance.json");
  if (!file) return std::nullopt;
  const Value* launcher = file->find("launcher");
  auto game = launcher ? non_empty_text(launcher->find("minecraftVersion")) : std::nullopt;
  // With an empty or missing launcher.minecraftVersion and an id of "1.20.1", the game version
  // becomes "1.20.1".
  if (!game) game = non_empty_text(file->find("id"));
  if (!game) return std::nullopt;
  instance::ImportedInstance read;
  auto& listed = read.listed;
  listed.id = *id;
  listed.minecraft_version = *game;
  // The folder name stands until launcher.name, or failing that launcher.pack, offers a non-empty
  // text.
  listed.name = *id;
  if (launcher != nullptr) {
    if (auto name = non_empty_text(launcher->find("name"))) {
      listed.name = *name;
    } else if (auto pack = non_empty_text(launcher->find("pack"))) {
      listed.name = *pack;
    }
    const Value* loader = launcher->find("loaderVersion");
    const Value* type = loader ? loader->find("type") : nullptr;
    if (type != nullptr && type->is_string()) {
      // A type that maps to no known loader leaves modloader unset; a known one is kept even when
      // its version is missing or not a text.
      if (const auto kind = instance::loader_kind_from_name(type->as_string())) {
        const Value* version = loader->find("version");
        listed.modloader = instance::ImportedLoader{
            std::string(instance::loader_kind_name(*kind)),
            version != nullptr && version->is_string() ? version->as_string() : std::string()};
      }
    }
  }
  read.game_dir = instance::first_existing_path(folder, {""});
  listed.icon_path = instance::first_image_in_dir(folder);
  // Needs game_dir, so it must come after the assignment above.
  instance::count_instance_content(read.game_dir, listed);
  return read;
}

}  // namespace fernwick::import::readers
