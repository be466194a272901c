/*
 * Finds out which settings file speaks for a game folder and how that folder is divided between
 * versions. Candidate files are listed in order of precedence, each with a rule for the folder it
 * means when it names none. Each is then read in turn until one is found to govern the root. Files
 * that cannot be read are passed over, so a missing file never stops the search.
 */
#include "import/legacy/game_dir_settings.h"

#include <system_error>

#include "import/instance/instance_files.h"
#include "import/instance/properties_file.h"
#include "platform/file_read.h"
#include "util/text/utf8.h"

namespace fernwick::import::legacy {
namespace fs = std::filesystem;
namespace {

constexpr std::uint64_t kMaxSettingsBytes = 4u << 20;

std::optional<std::string> read_text(const fs::path& path) {
  auto bytes = platform::read_file_bytes(path, kMaxSettingsBytes);
  if (!bytes || !util::text::is_valid_utf8(*bytes)) return std::nullopt;
  return std::move(*bytes);
}

std::optional<fs::path> settings_named_in_args(const fs::path& launcher_dir) {
  const auto text = read_text(launcher_dir / "tl.args");
  if (!text) return std::nullopt;
  std::string_view rest = *text;
  bool after_flag = false;
  while (!rest.empty()) {
    const auto end = rest.find('\n');
    const std::string_view line = util::text::trim_unicode_whitespace(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (!after_flag) {
      // The flag must stand alone on its line; the next line that is not blank is its value. A
      // flag with nothing after it names no file.
      after_flag = line == "--settings";
    } else if (!line.empty()) {
      // Joining with an absolute path yields that path alone, so the arguments may also name a
      // file outside the launcher folder.
      return launcher_dir / fs::path(std::string(line));
    }
  }
  return std::nullopt;
}

std::optional<fs::path> default_game_dir(const SettingsFile& file) {
  switch (file.rule) {
    case DefaultGameDir::kBesideFile: return file.path.parent_path() / "game";
    // For launcher/tlauncher.cfg this climbs out of "launcher", so the result is "game" directly
    // in the launcher folder.
    case DefaultGameDir::kTwoLevelsUp: return file.path.parent_path().parent_path() / "game";
    // No single folder can be given here; the caller compares the root's name instead.
    case DefaultGameDir::kNamedMinecraft: return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

fs::path launcher_folder(const fs::path& base) {
  return base / ".tlauncher" / "legacy" / "Minecraft";
}

// The order matters: callers let the first fitting file decide, so a file named in the arguments
// goes before the fixed ones.
std::vector<SettingsFile> settings_files_in(const fs::path& launcher_dir) {
  std::vector<SettingsFile> files;
  if (auto named = settings_named_in_args(launcher_dir)) {
    files.push_back({std::move(*named), DefaultGameDir::kBesideFile});
  }
  files.push_back({launcher_dir / "launcher" / "tlauncher.cfg", DefaultGameDir::kTwoLevelsUp});
  files.push_back({launcher_dir / "tl.properties", DefaultGameDir::kBesideFile});
  return files;
}

std::vector<SettingsFile> global_settings_files(const std::vector<fs::path>& bases) {
  std::vector<SettingsFile> files;
  for (const fs::path& base : bases) {
    for (SettingsFile& file : settings_files_in(launcher_folder(base)))
      files.push_back(std::move(file));
    files.push_back({base / ".tlauncher" / "legacy.properties", DefaultGameDir::kNamedMinecraft});
    files.push_back({base / "tlauncher" / "legacy.properties", DefaultGameDir::kNamedMinecraft});
  }
  return files;
}

std::optional<GameDirSettings> read_game_dir_settings(const fs::path& path) {
  const auto text = read_text(path);
  if (!text) return std::nullopt;
  const auto properties = instance::parse_properties(*text);
  GameDirSettings settings;
  if (const auto dir = properties.find("minecraft.gamedir"); dir != properties.end()) {
    // Trimming serves only to test for blankness; the path is stored as it was written.
    if (!util::text::trim_unicode_whitespace(dir->second).empty()) settings.game_dir = dir->second;
  }
  if (const auto separate = properties.find("minecraft.gamedir.separate");
      separate != properties.end()) {
    const std::string_view value = util::text::trim_unicode_whitespace(separate->second);
    // "true" must match exactly, while "family" and "version" match in any case. Any other value
    // leaves kNone.
    if (value == "true" || util::text::equals_ascii_ci(value, "family")) {
      settings.separation = GameDirSeparation::kFamily;
    } else if (util::text::equals_ascii_ci(value, "version")) {
      settings.separation = GameDirSeparation::kVersion;
    }
  }
  return settings;
}

GameDirSeparation game_dir_separation(const fs::path& root, const std::vector<fs::path>& bases) {
  std::vector<SettingsFile> candidates;
  // The settings beside the root itself come before the global ones: for a root
  // ".../Minecraft/game" this searches ".../Minecraft".
  if (root.has_parent_path()) candidates = settings_files_in(root.parent_path());
  for (SettingsFile& file : global_settings_files(bases)) candidates.push_back(std::move(file));
  const std::string root_name = root.filename().string();
  for (const SettingsFile& file : candidates) {
    const auto settings = read_game_dir_settings(file.path);
    if (!settings) continue;
    bool governs = false;
    // A folder the file names is the only one it can govern; the default rule counts only when it
    // names none.
    if (settings->game_dir) {
      governs = instance::same_location(*settings->game_dir, root);
    } else if (const auto fallback = default_game_dir(file)) {
      governs = instance::same_location(*fallback, root);
    } else {
      governs = root_name == "minecraft" || root_name == ".minecraft";
    }
    // The first governing file ends the search even when it says kNone, which differs from
    // kUnknown: there no file governed at all.
    if (governs) return settings->separation;
  }
  return GameDirSeparation::kUnknown;
}

}  // namespace fernwick::import::legacy
