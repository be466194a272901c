#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cancellation/cancel_token.h"
#include "core/set_once.h"
#include "import/archive/archive_import.h"
#include "import/import_records.h"
#include "import/installation/import_context.h"
#include "import/instance/import_progress.h"
#include "import/sources/launcher_sources.h"

namespace fernwick::import {

/// What the import needs of the running launcher (filled by the start-up wiring).
struct ImportDependencies {
  installation::ImportContext context;
  sources::SourceEnvironment environment;
  /// The launcher's default game folder, read afresh (archive imports unpack inside it).
  std::function<std::filesystem::path()> default_game_dir;
  /// Where progress goes: `import:progress`.
  instance::ProgressSink progress;
};

/// The import from other launchers: detection, scans, the launcher import and the archive
/// import. Holds no state between calls; any number of calls may run at once.
class ImportService {
 public:
  explicit ImportService(ImportDependencies dependencies);

  /// One row per launcher kind, in kind order; never fails.
  std::vector<DetectedLauncher> detect_launchers() const;
  /// The instances of one kind below `root` or where the launcher lives; throws ImportError
  /// ("Unknown launcher: {}", "import.error.noInstancesInFolder", "import.error.notInstalled").
  std::vector<instance::ImportableInstance> scan_launcher_instances(
      std::string_view kind, const std::optional<std::string>& root) const;
  /// The kind's source and root, as the scan resolves them.
  sources::ResolvedSource resolve(std::string_view kind,
                                  const std::optional<std::string>& root) const;
  /// Imports the instances `ids` one by one until the token is cancelled (checked before each),
  /// sending "copying" before each and "done" at the end. An instance that fails is logged and
  /// passed over; when none was made and some failed, throws their texts joined by "; ".
  /// Blocking.
  ImportResult import_instances(const sources::ResolvedSource& source,
                                const std::vector<std::string>& ids,
                                const std::string& operation_id,
                                const cancellation::CancelToken& token) const;
  /// Removes what archive imports killed half-way left in the default game folder. Blocking.
  void remove_killed_imports() const;
  /// archive::import_archive with the launcher's folders. Blocking.
  installations::registry::Installation import_archive(
      const std::filesystem::path& archive, const std::string& operation_id,
      const cancellation::CancelToken& token) const;

 private:
  ImportDependencies dependencies_;
  sources::LauncherSources sources_;
};

/// The launcher's import, built once by the start-up wiring.
inline constinit SetOnce<ImportService> IMPORT_SERVICE{"Import service not initialized",
                                                       "IMPORT_SERVICE already initialized"};

/// Sends `import:progress` through the main window; dropped without a record while there is
/// none.
void emit_import_progress(const instance::ImportProgress& progress);

}  // namespace fernwick::import
