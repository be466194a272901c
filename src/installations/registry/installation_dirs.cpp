/*
 * Works out where an installation lives and fills in the basics of a new record. The two directory
 * lookups prefer the path stored in the record and otherwise ask the context's callbacks, where an
 * unset callback counts as an empty path. create_installation_files builds on the first lookup to
 * lay out a game directory; it throws at the first folder or file it cannot make and leaves in
 * place what it made before.
 */
#include "installations/registry/installation_dirs.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <system_error>
#include <utility>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "core/log.h"
#include "installations/registry/installation_error.h"
#include "platform/file_read.h"
#include "util/text/utf8.h"

namespace fernwick::installations::registry {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view kGameFolders[] = {"mods", "resourcepacks", "shaderpacks", "saves"};
constexpr std::string_view kGameFiles[] = {"options.txt", "hotbar.nbt", "optionsshaders.txt",
                                           "optionsof.txt", "servers.dat"};

fs::path call_or_empty(const std::function<fs::path()>& f) { return f ? f() : fs::path(); }

// Equal component by component, a trailing separator aside.
bool same_folder(const fs::path& a, const fs::path& b) {
  // Joining with an empty path adds a trailing separator, so /g/mc and /g/mc/ both become /g/mc/
  // before they are compared. The test is on the text alone: links are not followed.
  return (a / "").lexically_normal() == (b / "").lexically_normal();
}

}  // namespace

fs::path installation_game_dir(const Installation& installation,
                               const InstallationContext& context) {
  if (installation.game_directory) return fs::path(*installation.game_directory);
  // Without an installations folder the result is the bare id, a relative path.
  return call_or_empty(context.installations_dir) / installation.id;
}

fs::path installation_launch_dir(const Installation& installation,
                                 const InstallationContext& context) {
  if (installation.launch_directory) return fs::path(*installation.launch_directory);
  return call_or_empty(context.default_game_dir);
}

std::string version_type_of(std::string_view version, const InstallationContext& context) {
  return context.version_type ? context.version_type(version) : std::string("unknown");
}

bool is_within(const fs::path& path, const fs::path& folder) {
  // Both paths are walked in step until they differ or one ends. With folder /i/a, the path
  // /i/a/mods uses up the whole folder and gives true, while /i/ab stops at "a" against "ab" and
  // gives false.
  auto [folder_end, path_it] =
      std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
  return folder_end == folder.end();
}

void settle_name(Installation& installation) {
  if (installation.name.empty()) installation.name = installation.version;
  installation.name = std::string(util::text::trim_unicode_whitespace(installation.name));
}

serde::uint128 now_millis() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
  // A negative count cast to the unsigned type would wrap round to a huge time.
  return ms < 0 ? 0 : static_cast<serde::uint128>(ms);
}

Installation new_installation(const std::string& name, const std::string& version,
                              const InstallationContext& context) {
  Installation installation;
  // The id is the name as given, not checked against ids in use: default_config keeps it, while
  // create gives its record a new one through take_id_locked.
  installation.id = name;
  installation.name = name;
  installation.version = version;
  installation.version_type = version_type_of(version, context);
  installation.create_time = now_millis();
  return installation;
}

void create_installation_files(const Installation& installation,
                               const InstallationContext& context) {
  log::logger("installation::model").debug("Creating files for {}", installation.id);
  const fs::path game = installation_game_dir(installation, context);
  const fs::path default_game = call_or_empty(context.default_game_dir);
  if (same_folder(game, default_game)) return;
  for (std::string_view folder : kGameFolders) {
    std::error_code ec;
    fs::create_directories(game / folder, ec);
    if (ec) {
      throw InstallationError(
          fmt::format("Failed to create {}: {}", (game / folder).string(), ec.message()));
    }
  }
  for (std::string_view name : kGameFiles) {
    if (platform::is_there(game / name)) continue;
    // Without a default game folder this test is skipped, as the joined path would be a bare file
    // name looked up in the working directory.
    if (!default_game.empty() && platform::is_there(default_game / name)) continue;
    // Opening for output is enough to make the empty file. It would also cut an existing file to
    // nothing, so the presence test has to come first.
    std::ofstream file(game / name, std::ios::binary);
    if (!file) {
      throw InstallationError(
          fmt::format("Failed to create {}: {}", (game / name).string(),
                      std::error_code(errno, std::generic_category()).message()));
    }
  }
}

}  // namespace fernwick::installations::registry
