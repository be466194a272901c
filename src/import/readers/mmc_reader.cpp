/*
 * Turns an instance folder described by instance.cfg and mmc-pack.json into an ImportedInstance,
 * and that into an Installation record. is_instance_dir is the cheap test for both files;
 * read_instance then parses them and gives nothing when the settings, the pack or the game version
 * cannot be had. Components that are neither the game, a loader nor Java travel as extra
 * components into the record in to_installation, and after_import writes their manifests once the
 * installation exists. The reader keeps no state between calls besides its root names.
 */
#include "import/readers/mmc_reader.h"

#include <charconv>
#include <system_error>

#include <spdlog/spdlog.h>

#include "core/log.h"
#include "import/installation/instance_conversion.h"
#include "import/instance/ini_file.h"
#include "import/instance/instance_files.h"
#include "import/instance/loader_id.h"
#include "import/readers/mmc_components.h"
#include "import/readers/mmc_log.h"
#include "import/readers/mmc_pack_file.h"
#include "installations/registry/link_bounds.h"
#include "platform/file_read.h"

namespace fernwick::import::readers {
namespace fs = std::filesystem;
using instance::ImportedInstance;
using instance::ImportedLoader;
using instance::LoaderKind;

namespace {

// The match is exact. A uid without a kind here is treated by read_instance as an extra component,
// unless it is the game or one of the Java uids, so a new loader must be added here to be seen as
// one.
std::optional<LoaderKind> loader_of_uid(std::string_view uid) {
  if (uid == "net.minecraftforge") return LoaderKind::kForge;
  if (uid == "net.neoforged") return LoaderKind::kNeoForge;
  if (uid == "net.fabricmc.fabric-loader") return LoaderKind::kFabric;
  if (uid == "org.quiltmc.quilt-loader") return LoaderKind::kQuilt;
  return std::nullopt;
}

// The pointer leads into `keys` and is valid only as long as that section is. Null means the key
// is absent; a key with an empty value gives a pointer to an empty string.
const std::string* value_of(const instance::IniSection& keys, std::string_view key) {
  const auto found = keys.find(key);
  return found == keys.end() ? nullptr : &found->second;
}

// Only the exact text "true" turns a switch on; "True", "1" or a missing key leave it off.
bool switch_on(const instance::IniSection& keys, std::string_view key) {
  const std::string* value = value_of(keys, key);
  return value != nullptr && *value == "true";
}

// The whole text must be one number that fits N: "+512" gives 512, while "512m", "", "++5" and a
// value beyond N's range give nothing. With an unsigned N, "-1" gives nothing too.
template <class N>
std::optional<N> read_number(const std::string* text) {
  if (text == nullptr) return std::nullopt;
  std::string_view digits = *text;
  // std::from_chars takes no leading plus, so one is removed first. The sign after it must be
  // refused by hand, or "+-5" would read as -5 for a signed N.
  if (digits.starts_with('+')) {
    digits.remove_prefix(1);
    if (digits.starts_with('-')) return std::nullopt;
  }
  if (digits.empty() || digits.starts_with('+')) return std::nullopt;
  N value{};
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // from_chars stops quietly at the first character it cannot use, so the end is compared as well:
  // for "512m" it reports success but stops at the "m".
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

}  // namespace

std::vector<fs::path> MmcReader::candidate_roots(const std::vector<fs::path>& base_dirs) const {
  return installation::names_below(base_dirs, {root_names_[0], root_names_[1], root_names_[2]});
}

fs::path MmcReader::instances_dir(const fs::path& root) const { return root / "instances"; }

bool MmcReader::is_instance_dir(const fs::path& folder) const {
  std::error_code ec;
  // The error_code overload keeps an unreadable folder from throwing; it just counts as no
  // instance. fs::status follows links, so a link leading nowhere counts as a missing file.
  return fs::exists(fs::status(folder / "instance.cfg", ec)) &&
         fs::exists(fs::status(folder / "mmc-pack.json", ec));
}

std::optional<ImportedInstance> MmcReader::read_instance(const fs::path& root,
                                                         const fs::path& folder) const {
  const auto id = instance::folder_name(folder);
  if (!id) return std::nullopt;
  // A file that is a link is read only where the launcher's own folders hold what it leads to.
  const installations::registry::LinkBounds bounds({root, folder});
  const auto cfg_file = bounds.follow(folder / "instance.cfg");
  if (!cfg_file) return std::nullopt;
  const auto cfg_text = platform::read_file_bytes(*cfg_file, 1u << 20);
  if (!cfg_text) return std::nullopt;
  const instance::IniFile cfg = instance::parse_ini(*cfg_text);
  const instance::IniSection* keys = cfg.section("General");
  // Keys outside a "General" section are used only when that section is absent; the two are not
  // merged. `keys` points into `cfg`, which has to stay alive for the rest of the method.
  if (keys == nullptr) {
    if (cfg.loose.empty()) return std::nullopt;
    keys = &cfg.loose;
  }
  const auto pack_file = bounds.follow(folder / "mmc-pack.json");
  if (!pack_file) return std::nullopt;
  const auto pack = read_mmc_pack(*pack_file);
  if (!pack) return std::nullopt;

  ImportedInstance read;
  auto& listed = read.listed;
  listed.id = *id;
  // Points into `*pack`, so the pack must not be changed while it is in use. The first
  // "net.minecraft" entry decides.
  const PackComponent* game = nullptr;
  for (const PackComponent& component : *pack) {
    if (component.uid == "net.minecraft") {
      game = &component;
      break;
    }
  }
  // The version is empty when the component had neither a `cachedVersion` nor a `version` that is
  // text; without a game version there is nothing to import.
  if (game == nullptr || game->version.empty()) return std::nullopt;
  listed.minecraft_version = game->version;
  const std::string* name = value_of(*keys, "name");
  // The folder name stands in only for a missing key; a name that is present but empty is kept
  // empty.
  listed.name = name ? *name : *id;
  for (const PackComponent& component : *pack) {
    const auto kind = loader_of_uid(component.uid);
    // The first loader in pack order wins. A second one, say Fabric after Forge, is dropped
    // altogether: it does not replace the first, and the test on `kind` below keeps it out of the
    // extra components.
    if (kind && !listed.modloader) {
      listed.modloader =
          ImportedLoader{std::string(instance::loader_kind_name(*kind)), component.version};
    }
    if (kind || component.uid == "net.minecraft" || component.uid == "com.azul.java" ||
        component.uid == "net.java.openjdk") {
      continue;
    }
    // The uid becomes a folder name of the installation: one that could name another folder
    // is left out.
    if (!instance::is_plain_name(component.uid)) {
      mmc_log().warn("Skipping component with an unusable uid in {}: {}", *id, component.uid);
      continue;
    }
    listed.extra_components.push_back(ImportedLoader{component.uid, component.version});
  }

  read.game_dir = instance::first_existing_path(folder, {".minecraft", "minecraft"});
  if (const std::string* key = value_of(*keys, "iconKey")) {
    if (key->find_first_of("/\\") != std::string::npos)
      mmc_log().warn("Skipping an icon key that names a path in {}: {}", *id, *key);
    listed.icon_path = instance::find_icon_by_key(root / "icons", *key, &bounds);
  }
  // Fallbacks for an instance whose icon key gave no image. The game folder's icon.png comes
  // first, and when that file exists its result stands even if no image comes of it; the instance
  // folder's own images are tried only when it is missing or there is no game folder.
  if (!listed.icon_path && read.game_dir) {
    std::error_code ec;
    if (fs::exists(fs::status(*read.game_dir / "icon.png", ec))) {
      listed.icon_path = instance::encode_icon_file(*read.game_dir / "icon.png", &bounds);
    } else {
      listed.icon_path = instance::first_image_in_dir(folder, &bounds);
    }
  } else if (!listed.icon_path) {
    listed.icon_path = instance::first_image_in_dir(folder, &bounds);
  }
  // A stored path counts only while its switch is on, so a JavaPath left behind by a disabled
  // override is not imported. The arguments and memory below follow the same rule.
  if (switch_on(*keys, "OverrideJavaLocation")) {
    if (const std::string* path = value_of(*keys, "JavaPath")) listed.java_path = *path;
  }
  if (switch_on(*keys, "OverrideJavaArgs")) {
    if (const std::string* args = value_of(*keys, "JvmArgs")) listed.java_args = *args;
  }
  if (switch_on(*keys, "OverrideMemory")) {
    // Text that is not a whole number leaves the limit unset rather than 0.
    listed.max_memory = read_number<std::int32_t>(value_of(*keys, "MaxMemAlloc"));
  }
  // A missing, negative or malformed time counts as 0, so a bad counter never costs the instance.
  listed.total_played_time =
      read_number<std::uint64_t>(value_of(*keys, "totalTimePlayed")).value_or(0);
  listed.last_launch_time =
      read_number<std::uint64_t>(value_of(*keys, "lastLaunchTime")).value_or(0);
  if (const std::string* notes = value_of(*keys, "notes")) listed.notes = *notes;
  instance::count_instance_content(read.game_dir, listed);
  return read;
}

installations::registry::Installation MmcReader::to_installation(
    const ImportedInstance& instance) const {
  auto record = installation::instance_to_installation(instance);
  // Set after the conversion, replacing whatever components the general conversion put there.
  record.components =
      installation::extra_components_to_components(instance.listed.extra_components);
  return record;
}

void MmcReader::after_import(const installations::registry::Installation& installation,
                             const fs::path& instance_folder,
                             const installation::ImportTarget& target) const {
  write_component_manifests(installation, instance_folder, target);
}

}  // namespace fernwick::import::readers
