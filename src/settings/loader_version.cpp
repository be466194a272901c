#include "settings/loader_version.h"

#include <system_error>

#include "util/text/utf8.h"

namespace fernwick::settings {
namespace fs = std::filesystem;

std::optional<LoaderKind> loader_kind_named(std::string_view type) {
  if (type == "Forge") return LoaderKind::Forge;
  if (type == "NeoForge") return LoaderKind::NeoForge;
  if (type == "Fabric") return LoaderKind::Fabric;
  if (type == "Quilt") return LoaderKind::Quilt;
  return std::nullopt;
}

std::string_view loader_infix(LoaderKind kind) {
  switch (kind) {
    case LoaderKind::Forge: return "-forge-";
    case LoaderKind::NeoForge: return "-neoforge-";
    case LoaderKind::Fabric: return "-fabric-";
    case LoaderKind::Quilt: return "-quilt-";
  }
  return "-";
}

std::optional<std::string> installed_loader_version(const fs::path& versions_dir,
                                                    std::string_view game_version,
                                                    LoaderKind kind) {
  const std::string prefix = std::string(game_version) + std::string(loader_infix(kind));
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

}  // namespace fernwick::settings
