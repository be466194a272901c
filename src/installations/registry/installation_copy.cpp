#include <algorithm>
#include <array>
#include <system_error>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "core/log.h"
#include "installations/registry/content_counts.h"
#include "installations/registry/game_files_copy.h"
#include "installations/registry/hidden_folders.h"
#include "installations/registry/installation_dirs.h"
#include "installations/registry/installation_error.h"
#include "installations/registry/installation_log.h"
#include "installations/registry/installation_service.h"
#include "platform/file_flush.h"
#include "util/text/utf8.h"

namespace fernwick::installations::registry {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view kModpackLockFile = ".fernwick-modpack.json";

// The record of a copy before it gets its id: the source's settings, its own name, fresh
// figures, no folders of its own.
Installation copy_record(Installation source, const std::optional<std::string>& name) {
  const std::string_view trimmed = name ? util::text::trim_unicode_whitespace(*name) : "";
  source.name = trimmed.empty() ? fmt::format("{} (copy)", source.name) : std::string(trimmed);
  source.id.clear();
  source.game_directory.reset();
  source.launch_directory.reset();
  source.played_time = 0;
  source.last_launch_time = 0;
  source.create_time = now_millis();
  source.favourite = false;
  return source;
}

void remove_quietly(const fs::path& folder) {
  std::error_code ec;
  fs::remove_all(folder, ec);
  if (ec)
    installation_log().error("Failed to roll back the half-copied installation: {}", ec.message());
}

// Fills `staging` with the source's game files; throws the copy's failure.
void fill_staging(const Installation& source, const fs::path& source_dir, const fs::path& staging) {
  const std::uint32_t failed = copy_game_files(source_dir, staging, true);
  if (failed != 0) {
    installation_log().warn("{} file(s) could not be copied from installation {}", failed,
                            source.id);
  }
  std::error_code ec;
  if (fs::is_regular_file(source_dir / kModpackLockFile, ec)) {
    fs::copy_file(source_dir / kModpackLockFile, staging / kModpackLockFile,
                  fs::copy_options::overwrite_existing, ec);
    if (ec) installation_log().warn("Failed to copy the modpack lockfile: {}", ec.message());
  }
}

}  // namespace

Installation InstallationService::copy(std::string_view id,
                                       const std::optional<std::string>& name) {
  const std::optional<Installation> source = find(id);
  if (!source) throw InstallationError("installations.copy.notFound");
  Installation copy = copy_record(*source, name);
  settle_name(copy);

  const fs::path staging = new_staging_folder();
  try {
    std::error_code ec;
    fs::create_directories(staging, ec);
    if (ec) {
      throw InstallationError(
          fmt::format("Failed to create {}: {}", staging.string(), ec.message()));
    }
    fill_staging(*source, installation_game_dir(*source, context_), staging);
    count_contents(copy, staging);
  } catch (const Error& e) {
    installation_log().error("Failed to copy installation {}: {}", source->id, e.what());
    remove_quietly(staging);
    throw InstallationError(e.what());
  }
  // A source removed while its files were copied leaves at best part of them: no copy is kept.
  return adopt_locked_if(std::move(copy), staging, source->id);
}

fs::path InstallationService::new_staging_folder() const {
  return new_copy_folder(context_.installations_dir ? context_.installations_dir() : "");
}

Installation InstallationService::adopt(Installation installation, const fs::path& staging) {
  settle_name(installation);
  return adopt_locked_if(std::move(installation), staging, std::nullopt);
}

Installation InstallationService::adopt_locked_if(Installation installation,
                                                  const fs::path& staging,
                                                  const std::optional<std::string>& source_id) {
  std::lock_guard lock(mutex_);
  if (!config_ ||
      (source_id && std::ranges::find(config_->installations, *source_id, &Installation::id) ==
                        config_->installations.end())) {
    remove_quietly(staging);
    throw InstallationError(source_id ? "installations.copy.notFound"
                                      : "Installations config not initialized");
  }
  // Neither another installation nor a folder left in the installations folder is taken over.
  installation.id = take_id_locked(installation, true);
  const fs::path target = staging.parent_path() / installation.id;
  std::error_code ec;
  fs::rename(staging, target, ec);
  if (ec) {
    installation_log().error("Failed to move {} into place: {}", target.string(), ec.message());
    remove_quietly(staging);
    throw InstallationError(
        fmt::format("Failed to move {} into place: {}", target.string(), ec.message()));
  }
  // The record may name the folder only once its new name is on the disk: after a power cut it
  // would name a folder that is not there, while the staging folder is removed as a leftover.
  try {
    platform::flush_files({}, std::array{staging.parent_path()});
  } catch (const Error& e) {
    installation_log().error("Failed to move {} into place: {}", target.string(), e.what());
    remove_quietly(target);
    throw InstallationError(
        fmt::format("Failed to move {} into place: {}", target.string(), e.what()));
  }
  prepare_default_game_dir();
  return store_locked(std::move(installation));
}

}  // namespace fernwick::installations::registry
