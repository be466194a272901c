/*
 * Turns one instance read from another launcher into a stored installation. The record's values
 * are settled first; then the game files, the extra mods and the caller's last step fill a staging
 * folder, which adopt takes over together with the record. A failure while filling or adopting
 * removes the staging folder and the paths listed in made_outside, then passes the same exception
 * on. Single files that fail are only counted, unless the options ask for a complete import.
 */
#include "import/installation/installation_from_instance.h"

#include <algorithm>
#include <iterator>
#include <set>
#include <system_error>
#include <vector>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "core/log.h"
#include "import/instance/import_error.h"
#include "import/instance/import_progress.h"
#include "import/installation/imported_versions.h"
#include "installations/registry/game_files_copy.h"
#include "installations/registry/installation_dirs.h"
#include "installations/registry/installation_service.h"
#include "installations/registry/record_rules.h"
#include "util/text/utf8.h"

namespace fernwick::import::installation {
namespace fs = std::filesystem;
namespace registry = installations::registry;
namespace {

spdlog::logger& logger() { return log::logger("installation::import::common"); }

// Throws when a file cannot be placed, which place_extra_mods turns into one counted failure. The
// plain copy needs the parent folder first and replaces a file already there.
void place(const ImportContext& context, const fs::path& source, const fs::path& destination,
           std::string_view folder) {
  if (context.place_content) {
    context.place_content(source, destination, folder);
    return;
  }
  fs::create_directories(destination.parent_path());
  fs::copy_file(source, destination, fs::copy_options::overwrite_existing);
}

// The mod files that live outside the game folder, into its mods folder; answers the failures.
std::uint32_t place_extra_mods(const ImportContext& context, const std::vector<fs::path>& files,
                               const fs::path& game_dir) {
  if (files.empty()) return 0;
  const fs::path mods = game_dir / "mods";
  std::error_code ec;
  fs::create_directories(mods, ec);
  // Without the mods folder nothing can be placed, so the whole list counts as missing: 3 files
  // give 3.
  if (ec) {
    logger().warn("Failed to create {} during import: {}", mods.string(), ec.message());
    return instance::capped_count(files.size());
  }
  std::uint64_t missing = 0;
  std::set<std::string> seen;
  for (const fs::path& file : files) {
    // A path ending in a separator has no file name; its destination would be the mods folder
    // itself.
    if (file.filename().empty()) {
      ++missing;
      continue;
    }
    const std::string name = util::text::utf8_lossy(file.filename().string());
    const fs::path destination = mods / file.filename();
    // The first file of a name wins and each later one counts as missing: with a/x.jar, b/x.jar
    // and c/x.jar, the last two add 2.
    if (!seen.insert(name).second) {
      logger().warn("Two mods import to the same name, keeping the first: {}",
                    destination.string());
      ++missing;
      continue;
    }
    // A file that came with the game folder is kept, and the extra one is not counted as missing.
    // symlink_status looks at the link itself, so a link without a target also holds the name.
    if (fs::exists(fs::symlink_status(destination, ec))) continue;
    try {
      place(context, file, destination, "mods");
    } catch (const std::exception& e) {
      logger().warn("Failed to copy {} during import: {}", file.string(), e.what());
      ++missing;
    }
  }
  return instance::capped_count(missing);
}

// What a failed import made: its staging folder and the files its last step put elsewhere.
void remove_all(const fs::path& staging, const std::vector<fs::path>& made_outside) {
  // Errors are dropped so that the caller still sees the exception that led here. For
  // made_outside, fs::remove takes only empty folders, so one holding other files stays.
  std::error_code ignored;
  fs::remove_all(staging, ignored);
  // Latest first: files before the folders made for them.
  for (auto it = made_outside.rbegin(); it != made_outside.rend(); ++it) fs::remove(*it, ignored);
}

}  // namespace

ImportedInstallation create_installation_from_instance(const ImportContext& context,
                                                       const registry::Installation& record,
                                                       const instance::ImportedInstance& instance,
                                                       const AfterImport& after,
                                                       const InstanceImportOptions& options) {
  if (context.installations == nullptr)
    throw instance::ImportError("Installations config not initialized");
  registry::InstallationService& service = *context.installations;
  // Held to the rules of a record the page adds: what would be refused there is left out here,
  // and the rest of the instance still comes over.
  registry::Installation settled = record;
  std::vector<registry::BrokenValue> left_out =
      registry::settle_values(settled, registry::OnBrokenValue::kLeaveOut);
  // A faulty game version throws here, before there is a staging folder to clean up.
  std::ranges::move(settle_versions(settled, instance.listed.id), std::back_inserter(left_out));
  for (const registry::BrokenValue& broken : left_out) {
    logger().warn("Not importing {} of instance {}: {}", broken.field, instance.listed.id,
                  broken.why);
  }
  const fs::path staging = service.new_staging_folder();
  std::vector<fs::path> moved;
  std::vector<fs::path> made_outside;
  std::uint64_t missing = 0;
  try {
    std::error_code ec;
    fs::create_directories(staging, ec);
    if (ec) {
      throw instance::ImportError(
          fmt::format("Failed to create {}: {}", staging.string(), ec.message()));
    }
    // An instance without a game folder, or whose folder is gone, is no error: the copy is skipped
    // and the import goes on.
    if (instance.game_dir && fs::exists(fs::status(*instance.game_dir, ec))) {
      // content_moved keeps only the folder's name, such as "mods", because it is joined to the
      // final game folder once the installation is stored.
      registry::GameFilesCopy how{
          .move_files = options.move_files,
          .skip_saves = false,
          .place_content = context.place_content,
          .content_moved = [&](const fs::path& folder) { moved.push_back(folder.filename()); },
          .links_within = options.links_within};
      how.links_within.push_back(*instance.game_dir);
      missing += registry::copy_game_files(*instance.game_dir, staging, how);
    }
    missing += place_extra_mods(context, instance.extra_mod_files, staging);
    // Both counts are added up: 2 files from the game folder and 1 extra mod fail here with 3.
    if (options.require_complete && missing > 0) {
      throw instance::ImportError(fmt::format("{} file(s) could not be brought over", missing));
    }
    if (after) {
      after(settled,
            ImportTarget{staging, registry::installation_launch_dir(settled, service.context()),
                         &made_outside, options.links_within});
    }
  } catch (...) {
    remove_all(staging, made_outside);
    throw;
  }
  registry::Installation stored;
  try {
    // settled is moved away here, so the code below reads the returned record instead.
    stored = service.adopt(std::move(settled), staging);
  } catch (...) {
    remove_all(staging, made_outside);
    throw;
  }
  if (context.reconcile_content) {
    const fs::path game_dir = registry::installation_game_dir(stored, service.context());
    for (const fs::path& folder : moved) context.reconcile_content(game_dir / folder);
  }
  return {std::move(stored), instance::capped_count(missing)};
}

}  // namespace fernwick::import::installation
