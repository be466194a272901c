/*
 * Decides when an OptiFine jar on disk can be used and when it must be fetched, relying on the
 * callbacks for network access and validation. A file counts as a jar only once the validity
 * callback accepts it, whatever the download reported. A separate cleanup removes older mod copies
 * by file name.
 */
#include "game/loaders/optifine_jar.h"

#include <system_error>

#include "core/log.h"
#include "game/loaders/optifine_log.h"

namespace fernwick::game::loaders {
namespace {

namespace fs = std::filesystem;

}  // namespace

std::expected<void, std::string> download_optifine_jar(const fs::path& target,
                                                       const OptifineFetchers& fetchers) {
  fetchers.direct(target);
  if (fetchers.is_valid_jar(target)) return {};
  optifine_log().warn("OptiFine direct download returned invalid file, trying ad-page fallback...");
  auto fetched = fetchers.download_page(target);
  // A download that reports success can still have brought something else, so the file is probed
  // again.
  if (fetched && fetchers.is_valid_jar(target)) return {};
  std::error_code ignored;
  fs::remove(target, ignored);
  if (!fetched) optifine_log().warn("OptiFine download page failed: {}", fetched.error());
  // Both kinds of page failure return the same text; the page's own reason goes only to the log.
  return std::unexpected(std::string(kOptifineNotAJar));
}

std::expected<void, std::string> ensure_optifine_jar(const fs::path& target,
                                                     const OptifineFetchers& fetchers) {
  if (fetchers.is_valid_jar(target)) {
    optifine_log().info("OptiFine: using cached jar: {}", target.string());
    return {};
  }
  return download_optifine_jar(target, fetchers);
}

void remove_stale_optifine_jars(const fs::path& mods_dir, const std::optional<std::string>& keep) {
  std::error_code error;
  fs::directory_iterator entries(mods_dir, error);
  if (error) return;
  for (const auto& entry : entries) {
    const std::string name = entry.path().filename().string();
    // An empty keep equals no name, so every matching jar is then deleted.
    if (!name.starts_with("Optifine-") || !name.ends_with(".jar") || name == keep) continue;
    std::error_code removal;
    // A file that is already gone gives false without an error, so neither message is logged.
    if (fs::remove(entry.path(), removal))
      optifine_log().info("Removed stale OptiFine jar: {}", name);
    else if (removal)
      optifine_log().warn("Failed to remove stale OptiFine jar {}: {}", name, removal.message());
  }
}

}  // namespace fernwick::game::loaders
