#include "installations/registry/game_files_copy.h"

#include <system_error>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "core/log.h"
#include "installations/registry/installation_dirs.h"
#include "installations/registry/installation_error.h"

namespace fernwick::installations::registry {
namespace fs = std::filesystem;
namespace {

spdlog::logger& logger() { return log::logger("installation::import::common"); }

fs::path resolved(const fs::path& path) {
  std::error_code ec;
  fs::path out = fs::weakly_canonical(path, ec);
  return ec ? fs::absolute(path).lexically_normal() : out;
}

// Copies the tree under `source` into `target`, entry by entry; answers the failures.
std::uint32_t copy_tree(const fs::path& source, const fs::path& target) {
  std::uint32_t failed = 0;
  std::error_code ec;
  fs::create_directories(target, ec);
  if (ec) {
    logger().error("Failed to create {} during import: {}", target.string(), ec.message());
    return 1;
  }
  fs::directory_iterator it(source, ec);
  if (ec) {
    logger().error("Failed to read {} during import: {}", source.string(), ec.message());
    return 1;
  }
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) {
      logger().error("Failed to read {} during import: {}", source.string(), ec.message());
      return failed + 1;
    }
    const fs::path to = target / it->path().filename();
    std::error_code entry_ec;
    const bool link = it->is_symlink(entry_ec);
    if (it->is_directory(entry_ec) && !link) {
      failed += copy_tree(it->path(), to);
      continue;
    }
    // A linked folder stays a link, so a link cycle is never walked.
    if (link && it->is_directory(entry_ec)) {
      fs::copy_symlink(it->path(), to, entry_ec);
    } else {
      fs::copy_file(it->path(), to, fs::copy_options::overwrite_existing, entry_ec);
    }
    if (entry_ec) {
      logger().error("Failed to copy {} during import: {}", it->path().string(),
                     entry_ec.message());
      ++failed;
    }
  }
  return failed;
}

}  // namespace

std::uint32_t copy_game_files(const fs::path& source, const fs::path& target, bool skip_saves) {
  const fs::path from = resolved(source);
  const fs::path to = resolved(target);
  if (is_within(from, to) || is_within(to, from)) {
    throw InstallationError(
        fmt::format("Source and destination overlap: {} <-> {}", source.string(), target.string()));
  }
  std::uint32_t failed = 0;
  for (std::string_view folder : {"mods", "resourcepacks", "shaderpacks", "saves", "config"}) {
    if (skip_saves && folder == "saves") continue;
    std::error_code ec;
    if (fs::is_directory(source / folder, ec))
      failed += copy_tree(source / folder, target / folder);
  }
  for (std::string_view file :
       {"servers.dat", "options.txt", "optionsshaders.txt", "optionsof.txt"}) {
    std::error_code ec;
    if (!fs::is_regular_file(source / file, ec)) continue;
    fs::copy_file(source / file, target / file, fs::copy_options::overwrite_existing, ec);
    if (ec) {
      logger().error("Failed to copy {} during import: {}", (source / file).string(), ec.message());
      ++failed;
    }
  }
  return failed;
}

}  // namespace fernwick::installations::registry
