/*
 * Opens folders and shows files in the desktop's file manager, and adds servers to an
 * installation's server list. Calls that take an installation id fetch a copy of the record from
 * the service and derive the game directory from it, so the lock taken by the lookup is already
 * released when the desktop or the disk is used. Both folder openers end in create_and_open, which
 * settles what is only logged and what reaches the caller.
 */
#include "installations/registry/installation_folders.h"

#include <system_error>

#include <spdlog/spdlog.h>

#include "core/log.h"
#include "installations/registry/installation_dirs.h"
#include "installations/registry/installation_error.h"
#include "installations/registry/installation_log.h"
#include "installations/registry/installation_service.h"
#include "nbt/server_list.h"
#include "platform/opener.h"
#include "util/file/path_inside.h"

namespace fernwick::installations::registry {
namespace fs = std::filesystem;
namespace {

// What differs between the folders: the name below the game directory, empty for the game
// directory itself, and two format patterns that each take the system's message as their one
// argument. The views point at string literals, so they stay valid after texts_of returns.
struct FolderTexts {
  std::string_view sub;
  std::string_view create_failed;
  std::string_view open_failed;
};

FolderTexts texts_of(InstallationFolder folder) {
  switch (folder) {
    case InstallationFolder::kGameDir:
      return {"", "Failed to open installation directory: {}",
              "Failed to open installation directory: {}"};
    case InstallationFolder::kLogs:
      return {"logs", "Failed to create installation logs directory: {}",
              "Failed to open installation logs: {}"};
    case InstallationFolder::kScreenshots:
      return {"screenshots", "Failed to open installation screen directory: {}",
              "Failed to open installation screen directory: {}"};
    case InstallationFolder::kResourcepacks:
      return {"resourcepacks", "Failed to open installation resourcepacks directory: {}",
              "Failed to open installation resourcepacks directory: {}"};
  }
  // Reached only by a value outside the four enumerators, as each of them returns above.
  return {};
}

// Creates the folder (a failure is logged and the open still tried) and opens it. A folder that
// could not be opened is logged and reported: the page must not claim it opened.
void create_and_open(const fs::path& folder, std::string_view create_failed,
                     std::string_view open_failed) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  // The pattern is a parameter, so fmt cannot check it at compile time; fmt::runtime moves the
  // check to the call, where a pattern asking for more than one argument would throw.
  if (ec) installation_log().error(fmt::runtime(create_failed), ec.message());
  try {
    platform::opener().open_path(folder);
  } catch (const std::exception& e) {
    const std::string text = fmt::format(fmt::runtime(open_failed), e.what());
    installation_log().error("{}", text);
    throw InstallationError(text);
  }
}

}  // namespace

void open_installation_folder(const InstallationService& service, std::string_view id,
                              InstallationFolder folder) {
  const std::optional<Installation> installation = service.find(id);
  if (!installation) {
    installation_log().error("Installation not found");
    return;
  }
  const FolderTexts texts = texts_of(folder);
  fs::path path = installation_game_dir(*installation, service.context());
  // Joining with an empty name would add a trailing separator to the game directory.
  if (!texts.sub.empty()) path /= texts.sub;
  create_and_open(path, texts.create_failed, texts.open_failed);
}

void open_minecraft_subdir(const InstallationService& service, const std::string& subdir) {
  // This has to come before the join below: an absolute right-hand path replaces the base, so
  // /g/mc joined with /etc would be /etc.
  if (!util::file::stays_inside(subdir)) {
    installation_log().warn("open_minecraft_subdir: Path traversal detected in {}", subdir);
    return;
  }
  const auto& context = service.context();
  const fs::path base = context.default_game_dir ? context.default_game_dir() : fs::path();
  create_and_open(base / fs::path(subdir), "Failed to create minecraft subdir: {}",
                  "Failed to open minecraft subdir: {}");
}

void show_installation_icon(const std::string& path) {
  const fs::path file(path);
  // A bare "icon.png" has no parent path and "/a/b/" has no file name; either one is turned away
  // here.
  if (!file.has_parent_path() || !file.has_filename()) {
    installation_log().warn("show_installation_icon: {} has no parent directory", path);
    return;
  }
  std::error_code ec;
  // A path whose state cannot be read counts as missing and ends quietly, since the error goes to
  // ec instead of being thrown.
  if (!fs::exists(file, ec)) return;
  try {
    platform::opener().reveal_file(file);
  } catch (const std::exception&) {
    // Revealing is a convenience; a file manager that does not start changes nothing.
  }
}

void add_server_to_list(const InstallationService& service, std::string_view id,
                        const std::string& address, const std::string& name) {
  const std::optional<Installation> installation = service.find(id);
  if (!installation) throw InstallationError("servers.menu.noInstallation");
  try {
    nbt::add_server_entry(installation_game_dir(*installation, service.context()), address, name);
  } catch (const Error& e) {
    // Keeps the text and changes only the type, so callers have one error class to catch.
    throw InstallationError(e.what());
  }
}

}  // namespace fernwick::installations::registry
