#pragma once

#include <string>
#include <string_view>

namespace fernwick::installations::registry {

class InstallationService;

/// The folders of an installation the page can open.
enum class InstallationFolder { kGameDir, kLogs, kScreenshots, kResourcepacks };

/// Opens one folder of installation `id` in the file manager, creating it first. An unknown id
/// ("Installation not found") is only logged; a folder the desktop could not be asked to open
/// is logged and thrown as InstallationError ("Failed to open installation directory: {}").
void open_installation_folder(const InstallationService& service, std::string_view id,
                              InstallationFolder folder);

/// Opens `subdir` of the default game folder, creating it first. Only a relative path of plain
/// names that stays inside the default game folder is used; anything else is logged as
/// "Path traversal detected" and nothing is created or opened. Throws InstallationError
/// ("Failed to open minecraft subdir: {}") when the desktop could not be asked to open it.
void open_minecraft_subdir(const InstallationService& service, const std::string& subdir);

/// Shows the icon file `path` in the file manager when it exists. Never fails.
void show_installation_icon(const std::string& path);

/// Makes the server the first entry of installation `id`'s server list. Throws
/// InstallationError "servers.menu.noInstallation" for an unknown id, else the server list's
/// own failure text.
void add_server_to_list(const InstallationService& service, std::string_view id,
                        const std::string& address, const std::string& name);

}  // namespace fernwick::installations::registry
