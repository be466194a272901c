/*
 * Keeps a downloaded pack for an installation in a folder of its own, beside a staged.json that
 * describes it. write_staged_pack writes only that record, so the archive has to be put there
 * separately. load_staged_pack returns the pair only when both fit the request.
 */
#include "content/modpacks/staging.h"

#include <fstream>
#include <sstream>

#include "store/snapshot_paths.h"
#include "core/log.h"
#include "platform/atomic_file.h"
#include "serde/json.h"
#include "serde/pretty.h"

namespace fernwick::content::modpacks {
namespace fs = std::filesystem;

fs::path staging_dir(const fs::path& staging_root, std::string_view installation_id) {
  return staging_root / store::installation_folder_key(installation_id);
}

// A failure is logged and not passed on, so the caller cannot tell from the return that nothing
// was staged.
void write_staged_pack(const fs::path& staging, const ModpackMeta& meta) {
  try {
    platform::atomic_write_file(staging / "staged.json", serde::to_json_pretty(StagedPack{
                                                             meta, std::string(kStagedArchive)}));
  } catch (const std::exception& e) {
    log::logger("modification::commands::modpack")
        .warn("Failed to stage modpack archive: {}", e.what());
  }
}

std::optional<std::pair<ModpackMeta, fs::path>> load_staged_pack(const fs::path& staging,
                                                                 const std::string& version_id) {
  std::ifstream in(staging / "staged.json", std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream text;
  text << in.rdbuf();
  try {
    auto staged = serde::from_json<StagedPack>(text.str());
    // Only the fixed archive name is accepted, so an edited record cannot lead to a file
    // elsewhere.
    if (staged.meta.version_id != version_id || staged.archive != kStagedArchive) {
      return std::nullopt;
    }
    const auto archive = staging / staged.archive;
    std::error_code ec;
    // symlink_status does not follow links, so a link under the archive's name counts as no
    // archive, as does a missing file.
    if (!fs::is_regular_file(fs::symlink_status(archive, ec))) return std::nullopt;
    return std::pair{std::move(staged.meta), archive};
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace fernwick::content::modpacks
