/*
 * Ties the launcher sources, the archive importer and the launcher's own dependencies together
 * behind one service. The kind and root given as text are resolved to a source and a folder, which
 * scanning and importing then use. Both kinds of import report progress through a callback
 * supplied at construction. A free function beside the service turns one progress record into an
 * event for the main window.
 */
#include "import/import_service.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "command/main_window.h"
#include "core/log.h"
#include "import/instance/import_error.h"
#include "import/instance/launcher_base_dirs.h"
#include "serde/json.h"
#include "util/text/utf8.h"

namespace fernwick::import {
namespace fs = std::filesystem;
using instance::ImportPhase;
using instance::ImportProgress;

namespace {

spdlog::logger& logger() { return log::logger("installation::import"); }

}  // namespace

// sources_ reads the member, because the parameter has already been moved from; dependencies_ must
// therefore be declared first in the class.
ImportService::ImportService(ImportDependencies dependencies)
    : dependencies_(std::move(dependencies)), sources_(dependencies_.environment) {}

std::vector<DetectedLauncher> ImportService::detect_launchers() const {
  const std::vector<fs::path> bases = instance::launcher_base_dirs();
  std::vector<DetectedLauncher> rows;
  // Each kind gets a row, found or not; is_unsupported is asked only when no root turned up.
  for (const sources::LauncherKind kind : sources::kAllLauncherKinds) {
    const sources::LauncherSource& source = sources_.source(kind);
    DetectedLauncher row{.kind = kind};
    if (const auto root = sources::find_launcher_root(source, bases)) {
      row.root = util::text::utf8_lossy(root->string());
      row.instance_count = source.count_instances(*root);
    } else {
      row.unsupported = source.is_unsupported(bases);
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

sources::ResolvedSource ImportService::resolve(std::string_view kind,
                                               const std::optional<std::string>& root) const {
  return sources::resolve_launcher_source(sources_, sources::parse_launcher_kind(kind), root);
}

std::vector<instance::ImportableInstance> ImportService::scan_launcher_instances(
    std::string_view kind, const std::optional<std::string>& root) const {
  const auto resolved = resolve(kind, root);
  return resolved.source->scan_instances(resolved.root);
}

// Imports the ids one by one, and a failing one does not stop the rest. If 1 of 3 fails, the other
// 2 are returned and the failure is only logged; if all fail, their messages are thrown joined by
// "; ".
ImportResult ImportService::import_instances(const sources::ResolvedSource& source,
                                             const std::vector<std::string>& ids,
                                             const std::string& operation_id,
                                             const cancellation::CancelToken& token) const {
  const auto progress = [&](std::uint32_t current, std::uint32_t total, ImportPhase phase) {
    if (dependencies_.progress)
      dependencies_.progress(ImportProgress{operation_id, current, total, phase});
  };
  ImportResult result;
  std::vector<std::string> failures;
  const std::uint32_t total = instance::capped_count(ids.size());
  std::uint32_t current = 0;
  for (const std::string& id : ids) {
    // Looked at between instances only: one in progress is finished, and those already imported
    // are kept and returned.
    if (token.is_cancelled()) break;
    progress(current, total, ImportPhase::kCopying);
    try {
      auto made = source.source->import_by_id(source.root, id, dependencies_.context);
      if (made.missing != 0) {
        logger().error("Imported {} with {} file(s) missing", id, made.missing);
        // The installation is kept all the same, so the id is listed here while its record goes
        // into installations.
        result.incomplete.push_back(id);
      }
      result.installations.push_back(std::move(made.installation));
    } catch (const std::exception& e) {
      logger().warn("Failed to import {} instance {}: {}", operation_id, id, e.what());
      failures.push_back(fmt::format("{}: {}", id, e.what()));
    }
    // total may be capped below the number of ids, and current must not run past it.
    if (current < total) ++current;
  }
  progress(total, total, ImportPhase::kDone);
  // An empty id list or a cancel before the first id leaves no failures, so an empty result is
  // returned instead of a throw.
  if (result.installations.empty() && !failures.empty()) {
    throw instance::ImportError(fmt::format("{}", fmt::join(failures, "; ")));
  }
  return result;
}

void ImportService::remove_killed_imports() const {
  if (dependencies_.default_game_dir)
    archive::remove_killed_import_folders(dependencies_.default_game_dir());
}

installations::registry::Installation ImportService::import_archive(
    const fs::path& archive, const std::string& operation_id,
    const cancellation::CancelToken& token) const {
  // limits and workers keep their defaults: the standard budget and one slice of files per usable
  // core.
  archive::ArchiveImport how;
  how.context = dependencies_.context;
  how.default_game_dir = dependencies_.default_game_dir;
  how.progress = dependencies_.progress;
  return archive::import_archive(archive, operation_id, token, how);
}

void emit_import_progress(const ImportProgress& progress) {
  // Progress is dropped while there is no main window.
  auto* window = command::MAIN_WINDOW.try_get();
  if (window == nullptr) return;
  (*window)->emit("import:progress", serde::to_json(progress));
}

}  // namespace fernwick::import
