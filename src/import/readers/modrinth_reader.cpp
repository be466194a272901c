/*
 * Reads a profile folder whose profile.json gives the game version, name, loader, icon and Java
 * arguments, and fills an ImportedInstance from it. Each value is looked up through the same
 * helpers, which accept several spellings of a key and two places for it. Only a missing folder
 * name, an unreadable file or a missing game version make read_instance give nothing; other gaps
 * leave a field empty or at a fallback.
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

// The value of `key` at the top level, or inside "metadata" when the top level lacks the key.
const Value* lookup(const Value& profile, std::string_view key) {
  if (const Value* top = profile.find(key)) return top;
  const Value* metadata = profile.find("metadata");
  return metadata != nullptr ? metadata->find(key) : nullptr;
}

// The first key whose value is a non-empty text.
std::optional<std::string> text_of(const Value& profile,
                                   std::initializer_list<std::string_view> keys) {
  // The order of the keys outranks the place they are found in: "game_version" inside "metadata"
  // is taken before a top-level "gameVersion". A key with an empty or non-text value is passed
  // over and the next one tried.
  for (const std::string_view key : keys) {
    const Value* value = lookup(profile, key);
    if (value != nullptr && value->is_string() && !value->as_string().empty())
      return value->as_string();
  }
  return std::nullopt;
}

// Joins the text entries of java.extra_arguments with single spaces and skips the others:
// ["-Xmx2G", 5, "-Dx=1"] becomes "-Xmx2G -Dx=1". A list without usable text gives nothing, not an
// empty string.
std::optional<std::string> java_arguments(const Value& profile) {
  const Value* java = lookup(profile, "java");
  if (java == nullptr || !java->is_object()) return std::nullopt;
  const Value* extra = java->find("extra_arguments");
  if (extra == nullptr || !extra->is_array()) return std::nullopt;
  std::string joined;
  for (const Value& argument : extra->as_array()) {
    if (!argument.is_string()) continue;
    if (!joined.empty()) joined += ' ';
    joined += argument.as_string();
  }
  if (joined.empty()) return std::nullopt;
  return joined;
}

}  // namespace

std::vector<fs::path> ModrinthReader::candidate_roots(
    const std::vector<fs::path>& base_dirs) const {
  // com.modrinth.ModrinthApp/data/ModrinthApp: the Flatpak build's data below ~/.var/app.
  return installation::names_below(
      base_dirs, {"com.modrinth.theseus", "ModrinthApp", "com.modrinth.theseus/data",
                  "com.modrinth.ModrinthApp/data/ModrinthApp"});
}

fs::path ModrinthReader::instances_dir(const fs::path& root) const { return root / "profiles"; }

bool ModrinthReader::is_instance_dir(const fs::path& folder) const {
  std::error_code ec;
  // Only the file's existence is tested, so a folder that passes can still give nothing in
  // read_instance.
  return fs::exists(fs::status(folder / "profile.json", ec));
}

std::optional<instance::ImportedInstance> ModrinthReader::read_instance(
    const fs::path& /*root*/, const fs::path& folder) const {
  const auto id = instance::folder_name(folder);
  if (!id) return std::nullopt;
  const auto profile = instance::read_json_value(folder / "profile.json");
  if (!profile) return std::nullopt;
  // A top-level key of another type does not fall back to "metadata".
  const auto game = text_of(*profile, {"game_version", "gameVersion"});
  if (!game) return std::nullopt;
  instance::ImportedInstance read;
  auto& listed = read.listed;
  listed.id = *id;
  listed.minecraft_version = *game;
  listed.name = text_of(*profile, {"name"}).value_or(*id);
  if (const auto type = text_of(*profile, {"loader", "loader_type"})) {
    // A loader name that is not recognised leaves the instance without a modloader but still
    // listed. A known loader with no version gets an empty version text.
    if (const auto kind = instance::loader_kind_from_name(*type)) {
      listed.modloader = instance::ImportedLoader{
          std::string(instance::loader_kind_name(*kind)),
          text_of(*profile, {"loader_version", "loaderVersion"}).value_or("")};
    }
  }
  // Joining the empty name yields the folder itself: here the profile folder is the game folder,
  // with no ".minecraft" below it.
  read.game_dir = instance::first_existing_path(folder, {""});
  if (const auto icon = text_of(*profile, {"icon_path"})) {
    listed.icon_path = instance::encode_named_icon(folder, *icon, icons_confined());
  }
  // Each fallback runs only when the one before gave no image: the icon named in the profile, then
  // icon.png, then the first image in the folder.
  if (!listed.icon_path) listed.icon_path = instance::encode_icon_file(folder / "icon.png");
  if (!listed.icon_path) listed.icon_path = instance::first_image_in_dir(folder);
  listed.java_args = java_arguments(*profile);
  instance::count_instance_content(read.game_dir, listed);
  return read;
}

}  // namespace fernwick::import::readers
