/*
 * Resolves links first and compares afterwards: the constructor resolves the allowed folders once,
 * and leads_to resolves a path before asking holds. The follow method adds the existence test and
 * the log line.
 */
#include "installations/registry/link_bounds.h"

#include <algorithm>
#include <system_error>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "core/log.h"
#include "installations/registry/installation_dirs.h"

namespace fernwick::installations::registry {
namespace fs = std::filesystem;

LinkBounds::LinkBounds(const std::vector<fs::path>& folders) {
  for (const fs::path& folder : folders) {
    std::error_code ec;
    // Unlike canonical, this accepts a folder that does not exist. If it fails, the absolute path
    // is tidied as text only, with its links unresolved.
    fs::path real = fs::weakly_canonical(folder, ec);
    folders_.push_back(ec ? fs::absolute(folder).lexically_normal() : std::move(real));
  }
}

bool LinkBounds::holds(const fs::path& real) const {
  // With no folders the answer is false, so an empty set of bounds refuses every path.
  return std::ranges::any_of(folders_,
                             [&](const fs::path& folder) { return is_within(real, folder); });
}

std::expected<fs::path, std::string> LinkBounds::leads_to(const fs::path& path) const {
  std::error_code ec;
  fs::path real = fs::canonical(path, ec);
  if (ec) return std::unexpected(fmt::format("it leads nowhere ({})", ec.message()));
  if (!holds(real)) {
    return std::unexpected(
        fmt::format("it leads to {}, outside the launcher's folders", real.string()));
  }
  return real;
}

std::optional<fs::path> LinkBounds::follow(const fs::path& path) const {
  std::error_code ec;
  // symlink_status looks at the link itself: a dangling link passes on to the warning, while a
  // missing file ends here silently.
  if (!fs::exists(fs::symlink_status(path, ec))) return std::nullopt;
  auto real = leads_to(path);
  if (!real) {
    log::logger("installation::import::common")
        .warn("Not following the link {} during import: {}", path.string(), real.error());
    return std::nullopt;
  }
  return std::move(*real);
}

}  // namespace fernwick::installations::registry
