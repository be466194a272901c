/*
 * Reads and replaces settings files as whole texts, and keeps the content of one that could not be
 * used. When reading or parsing fails, load_settings_file calls report_unreadable, which puts the
 * path in a mutex-guarded set shared by the process. The next write_settings_text for that path
 * renames the old file before writing. Paths are compared as written, without resolving links, so
 * loading and saving must name a file the same way.
 */
#include "settings/settings_file.h"

#include "settings/config_log.h"
#include "settings/record_file.h"

#include <chrono>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <system_error>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "core/log.h"
#include "platform/atomic_file.h"
#include "platform/file_read.h"
#include "util/file/data_dirs.h"

namespace fernwick::settings {
namespace fs = std::filesystem;
namespace {

// Files found unreadable this run; each is moved aside before it is first written over.
struct KeptFiles {
  std::mutex mutex;
  std::set<fs::path> paths;
};

KeptFiles& kept_files() {
  static KeptFiles files;
  return files;
}

// Reads errno, so call it before anything else that may change errno.
std::string system_reason() { return std::error_code(errno, std::generic_category()).message(); }

void move_aside_if_kept(const fs::path& path) {
  KeptFiles& kept = kept_files();
  // Held across the rename: a second save then finds the entry gone and does not move aside the
  // file the first one is about to write.
  std::lock_guard lock(kept.mutex);
  if (!kept.paths.contains(path)) return;
  std::error_code ec;
  // Looks at the link itself, so a dangling link still counts as present and is moved.
  if (!fs::exists(fs::symlink_status(path, ec))) {
    kept.paths.erase(path);
    return;
  }
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
  fs::path aside = path;
  // Appends to the file name, so common.json becomes common.json.corrupt-1700000000000 in the same
  // folder.
  aside += fmt::format(".corrupt-{}", ms);
  fs::rename(path, aside, ec);
  if (ec) {
    // The path is still in the set here, so nothing is written and the next save tries the move
    // again.
    throw SettingsFileError(
        fmt::format("Failed to write {}: could not keep the unreadable file "
                    "aside: {}",
                    path.string(), ec.message()));
  }
  kept.paths.erase(path);
  config_log().warn("Kept unreadable config {} as {}", path.string(), aside.string());
}

}  // namespace

std::optional<std::string> read_settings_text(const fs::path& path) {
  // Opening a pipe or a device would wait for a writer or never end; a folder reads as empty.
  if (platform::is_there_but_not_a_file(path)) {
    throw SettingsFileError(fmt::format("Failed to read {}: not a regular file", path.string()));
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    const std::string reason = system_reason();
    std::error_code ec;
    // A dangling link fails to open but is not "not found": it is an error, so no default is
    // written over it.
    if (fs::symlink_status(path, ec).type() == fs::file_type::not_found) return std::nullopt;
    throw SettingsFileError(fmt::format("Failed to open {}: {}", path.string(), reason));
  }
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) {
    throw SettingsFileError(fmt::format("Failed to read {}: {}", path.string(), system_reason()));
  }
  return std::move(text).str();
}

void report_unreadable(const fs::path& path, std::string_view reason) {
  config_log().error("Config {} is unreadable ({}); using defaults", path.string(), reason);
  KeptFiles& kept = kept_files();
  std::lock_guard lock(kept.mutex);
  kept.paths.insert(path);
}

void write_settings_text(const fs::path& path, std::string_view json) {
  move_aside_if_kept(path);
  try {
    platform::atomic_write_file(path, json);
  } catch (const Error& e) {
    throw SettingsFileError(e.what());
  }
}

void log_write_failure(const std::exception& failure) { config_log().error("{}", failure.what()); }

fs::path common_config_file_path() { return util::file::data_dirs().data_dir / "common.json"; }
fs::path profiles_file_path() { return util::file::data_dirs().data_dir / "profiles.json"; }
fs::path installations_file_path() {
  return util::file::data_dirs().data_dir / "installations.json";
}
fs::path store_roots_file_path() { return util::file::data_dirs().data_dir / "store-roots.json"; }

}  // namespace fernwick::settings
