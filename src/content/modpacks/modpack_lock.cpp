/*
 * Writes and reads back the record of which pack version and which mod jars a game directory
 * holds. Neither direction lets a bad lock file stop an install or update: a failed write is only
 * logged, and after a failed read read_modpack_state falls back to the mod cache.
 */
#include "content/modpacks/modpack_lock.h"

#include <fstream>
#include <sstream>

#include "content/modpacks/modpack_log.h"
#include "content/modpacks/pack_paths.h"
#include "core/log.h"
#include "platform/atomic_file.h"
#include "serde/json.h"
#include "serde/pretty.h"

namespace fernwick::content::modpacks {
namespace fs = std::filesystem;

void write_modpack_lock(const fs::path& game_dir, const std::string& version_id,
                        const std::optional<std::string>& version_number,
                        const std::vector<ResolvedPackFile>& files) {
  ModpackLock lock{.version_id = version_id, .version_number = version_number};
  for (const auto& file : files) {
    // Leaving out everything but mod jars matters later: prepare_mods_folder takes the listed
    // files as ones it may remove.
    if (!is_pack_mod_jar(file.path)) continue;
    lock.files.push_back({file.path, file.name, file.project_id, file.version_id});
  }
  try {
    platform::atomic_write_file(game_dir / kLockFileName, serde::to_json_pretty(lock));
  } catch (const std::exception& e) {
    modpack_log().warn("Failed to write modpack lockfile: {}", e.what());
  }
}

std::optional<ModpackLock> read_modpack_lock(const fs::path& game_dir) {
  const auto path = game_dir / kLockFileName;
  std::error_code ec;
  // With the error_code overload a failed lookup counts as a missing file and gives no warning.
  if (!fs::exists(path, ec)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  if (!in) {
    modpack_log().warn("Failed to read modpack lockfile {}: unreadable", path.string());
    return std::nullopt;
  }
  try {
    return serde::from_json<ModpackLock>(text.str());
  } catch (const std::exception& e) {
    modpack_log().warn("Failed to read modpack lockfile {}: {}", path.string(), e.what());
    return std::nullopt;
  }
}

}  // namespace fernwick::content::modpacks
