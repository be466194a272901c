/*
 * Finds installed loader versions by reading folder names on disk. counted_folders does the
 * listing and filtering; installed_loader_versions keeps every result, while
 * installed_loader_version picks the most recently written one. The overloads without a folder
 * argument first obtain the default versions folder from the process-wide settings.
 */
#include "settings/loader_version.h"

#include <system_error>
#include <utility>
#include <vector>

#include "settings/common_config.h"
#include "settings/game_dirs.h"
#include "util/file/version_id.h"
#include "util/text/utf8.h"

namespace fernwick::settings {
namespace fs = std::filesystem;

namespace {

/// A loader version folder of `versions_dir` as the lookup counts it.
struct CountedFolder {
  // The folder name with the game version and infix cut off.
  std::string version;
  fs::file_time_type written;
};

/// The folders named "<game_version><infix><v>" that hold "<folder>.json" as a regular file, in
/// listing order; entries that cannot be read are skipped.
std::vector<CountedFolder> counted_folders(const fs::path& versions_dir,
                                           std::string_view game_version, ModloaderType type) {
  // An empty loader version leaves just the common prefix, such as "1.20.1-forge-", so
  // "1.20.1-forge-47.2.0" matches and yields "47.2.0".
  const std::string prefix = loader_version_id(type, game_version, "");
  std::vector<CountedFolder> counted;
  std::error_code ec;
  fs::directory_iterator it(versions_dir, ec);
  if (ec) return counted;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    // A listing that fails midway ends here, and the folders counted so far are still returned.
    if (ec) break;
    const std::string name = util::text::utf8_lossy(it->path().filename().native());
    if (!name.starts_with(prefix)) continue;
    // The version is handed back as the loader version, which the launch asks the services for.
    if (!util::file::is_version_id(std::string_view(name).substr(prefix.size()))) continue;
    // Errors on a single entry get their own code, so they skip that entry without ending the
    // listing through ec.
    std::error_code entry_ec;
    // The suffix is appended to the whole name because version names contain dots: replacing the
    // extension of "1.20.1-forge-47.2.0" would lose the final ".0".
    const fs::path json = it->path() / (it->path().filename().native() + ".json");
    if (!fs::is_regular_file(json, entry_ec)) continue;
    // This is the time of the folder itself, not of the JSON inside it.
    const fs::file_time_type written = it->last_write_time(entry_ec);
    if (entry_ec) continue;
    counted.push_back({name.substr(prefix.size()), written});
  }
  return counted;
}

fs::path default_versions_dir() {
  // The path is returned by value, so the disk listing runs after the settings access has ended.
  return COMMON_CONFIG->with(
      [](const CommonConfiguration& c) { return default_game_dir(c) / "versions"; });
}

}  // namespace

std::optional<std::string> installed_loader_version(const fs::path& versions_dir,
                                                    std::string_view game_version,
                                                    ModloaderType type) {
  std::optional<CountedFolder> best;
  for (auto& folder : counted_folders(versions_dir, game_version, type))
    if (!best || folder.written > best->written) best = std::move(folder);
  if (!best) return std::nullopt;
  return std::move(best->version);
}

std::vector<std::string> installed_loader_versions(const fs::path& versions_dir,
                                                   std::string_view game_version,
                                                   ModloaderType type) {
  std::vector<std::string> versions;
  for (auto& folder : counted_folders(versions_dir, game_version, type))
    versions.push_back(std::move(folder.version));
  return versions;
}

std::vector<std::string> installed_loader_versions(std::string_view game_version,
                                                   ModloaderType type) {
  return installed_loader_versions(default_versions_dir(), game_version, type);
}

// Answers a loader version such as "47.2.0", not a file path.
std::optional<std::string> version_json_path(std::string_view game_version, ModloaderType type) {
  return installed_loader_version(default_versions_dir(), game_version, type);
}

}  // namespace fernwick::settings
