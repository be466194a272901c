/*
 * Reads instances of the older GDLauncher from config.json and detects the data folder of the
 * newer one. The "loader" object is the heart of the file: it marks a folder as an instance and
 * carries the game version, loader type and loader version. Without a game version nothing is
 * returned, while missing play times become 0.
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

// A JSON integer that is not negative: digits only.
std::optional<std::uint64_t> whole_number(const Value* value) {
  if (value == nullptr || !value->is_number()) return std::nullopt;
  const std::string& text = value->number_text();
  // Works on the number's text, so "-5", "1.5" and "1e3" are refused instead of being rounded or
  // wrapped.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  // Digits alone can still overflow: 18446744073709551616 is one past the 64-bit maximum, stoull
  // throws, and the result is nullopt.
  try {
    return std::stoull(text);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

std::vector<fs::path> GdLauncherReader::candidate_roots(
    const std::vector<fs::path>& base_dirs) const {
  return installation::names_below(base_dirs, {"gdlauncher_next", "GDLauncher"});
}

fs::path GdLauncherReader::instances_dir(const fs::path& root) const { return root / "instances"; }

bool GdLauncherReader::is_instance_dir(const fs::path& folder) const {
  const auto config = instance::read_json_value(folder / "config.json");
  // Another program's config.json is turned down here unless it has a top-level "loader".
  return config && config->find("loader") != nullptr;
}

std::optional<instance::ImportedInstance> GdLauncherReader::read_instance(
    const fs::path& /*root*/, const fs::path& folder) const {
  const auto id = instance::folder_name(folder);
  if (!id) return std::nullopt;
  const auto config = instance::read_json_value(folder / "config.json");
  if (!config) return std::nullopt;
  const Value* loader = config->find("loader");
  const Value* game = loader ? loader->find("mcVersion") : nullptr;
  // Past this check loader is non-null too, since game can only come from it; the lookups below
  // rely on that.
  if (game == nullptr || !game->is_string() || game->as_string().empty()) return std::nullopt;
  instance::ImportedInstance read;
  auto& listed = read.listed;
  listed.id = *id;
  listed.name = *id;
  listed.minecraft_version = game->as_string();
  const Value* type = loader->find("loaderType");
  if (type != nullptr && type->is_string()) {
    if (const auto kind = instance::loader_kind_from_name(type->as_string())) {
      const Value* version = loader->find("loaderVersion");
      listed.modloader = instance::ImportedLoader{
          std::string(instance::loader_kind_name(*kind)),
          version != nullptr && version->is_string() ? version->as_string() : std::string()};
    }
  }
  read.game_dir = instance::first_existing_path(folder, {""});
  listed.icon_path = instance::first_image_in_dir(folder);
  // Integer division drops the remainder: 61500 becomes 61 and 999 becomes 0. lastPlayed is passed
  // on undivided.
  listed.total_played_time = whole_number(config->find("timePlayed")).value_or(0) / 1000;
  listed.last_launch_time = whole_number(config->find("lastPlayed")).value_or(0);
  instance::count_instance_content(read.game_dir, listed);
  return read;
}

bool GdLauncherReader::is_unsupported(const std::vector<fs::path>& base_dirs) const {
  for (const fs::path& base : base_dirs) {
    std::error_code ec;
    // With the error_code overload a base folder that does not exist counts as no match instead of
    // throwing.
    if (fs::is_directory(base / "gdlauncher_carbon", ec)) return true;
  }
  return false;
}

}  // namespace fernwick::import::readers
