#include "settings/loader_version.h"

#include <system_error>

#include "settings/common_config.h"
#include "settings/game_dirs.h"
#include "util/text/utf8.h"

namespace fernwick::settings {
namespace fs = std::filesystem;

std::optional<std::string> installed_loader_version(const fs::path& versions_dir,
                                                    std::string_view game_version,
                                                    ModloaderType type) {
  const std::string prefix = loader_version_id(type, game_version, "");
  std::error_code ec;
  fs::directory_iterator it(versions_dir, ec);
  if (ec) return std::nullopt;
  std::optional<std::string> best;
  fs::file_time_type best_time{};
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const std::string name = util::text::utf8_lossy(it->path().filename().native());
    if (!name.starts_with(prefix)) continue;
    std::error_code entry_ec;
    const fs::path json = it->path() / (it->path().filename().native() + ".json");
    if (!fs::is_regular_file(json, entry_ec)) continue;
    const fs::file_time_type written = it->last_write_time(entry_ec);
    if (entry_ec) continue;
    if (!best || written > best_time) {
      best = name.substr(prefix.size());
      best_time = written;
    }
  }
  return best;
}

std::optional<std::string> version_json_path(std::string_view game_version, ModloaderType type) {
  const fs::path versions = COMMON_CONFIG->with(
      [](const CommonConfiguration& c) { return default_game_dir(c) / "versions"; });
  return installed_loader_version(versions, game_version, type);
}

}  // namespace fernwick::settings
