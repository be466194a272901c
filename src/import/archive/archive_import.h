#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "archive/archive_budget.h"
#include "cancellation/cancel_token.h"
#include "import/installation/import_context.h"
#include "import/instance/import_progress.h"
#include "installations/registry/installation.h"

namespace fernwick::import::archive {

/// What an archive import may unpack: checked on the declared sizes before anything is
/// written, each entry then held to its declared size.
inline constexpr ::fernwick::archive::ArchiveBudget kArchiveImportBudget{
    .max_total_size = std::uint64_t{32} << 30};

/// What an archive import uses of the launcher besides the import context.
struct ArchiveImport {
  installation::ImportContext context;
  /// The launcher's default game folder: the temporary folder is made inside it.
  std::function<std::filesystem::path()> default_game_dir;
  instance::ProgressSink progress;
  ::fernwick::archive::ArchiveBudget limits = kArchiveImportBudget;
  /// Extraction threads; 0: one per logical processor.
  unsigned workers = 0;
};

/// The file that marks a temporary folder of an archive import (".tmp" and six letters and
/// digits, inside the default game folder).
inline constexpr std::string_view kTemporaryFolderMarker = ".fernwick-archive-import";

/// Removes the temporary folders that archive imports killed half-way left in `game_dir`: only
/// folders named ".tmp…" that hold the marker file; nothing else is touched. Blocking; failures
/// are logged.
void remove_killed_import_folders(const std::filesystem::path& game_dir);

/// The operation id of an archive import: the archive's file name.
std::string archive_operation_id(const std::filesystem::path& archive);

/// Imports an exported instance (Prism/MultiMC, the CurseForge app, the Modrinth app,
/// GDLauncher, ATLauncher; at the top of the archive or in one top folder) as one installation.
/// The archive is unpacked in parallel into a temporary folder inside the default game folder
/// (one archive reader per worker, entries read by their index; hostile names and links never
/// written; an archive over its budget refused before anything is written), its format
/// recognised and its files moved into the new installation. Of two entries of one name the
/// later one is kept. A file that cannot be extracted or brought over fails the import with
/// their count and leaves no installation; a cancel stops the entry being unpacked. The
/// temporary folder is always removed and the archive itself only read. Throws ImportError.
/// Blocking.
installations::registry::Installation import_archive(const std::filesystem::path& archive,
                                                     const std::string& operation_id,
                                                     const cancellation::CancelToken& token,
                                                     const ArchiveImport& how);

}  // namespace fernwick::import::archive
