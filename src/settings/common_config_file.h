#pragma once

#include <filesystem>

#include "settings/common_configuration.h"

namespace fernwick::settings {

class SecretStore;

/// Entry names of the secret members in the credential storage. common.json holds null for
/// each of them; the value lives under the entry of the same member.
inline constexpr std::string_view kProxyPasswordEntry = "network_settings.proxy_settings.password";
inline constexpr std::string_view kModrinthApiKeyEntry = "network_settings.modrinth_api_key";
inline constexpr std::string_view kCurseForgeApiKeyEntry = "network_settings.curseforge_api_key";

/// Reads common.json at `path` by the load rule. Each secret member that the file leaves null
/// or out is filled from `secrets` (a member whose entry cannot be read stays none, logged).
/// A missing file gives the defaults, written back at once; the defaults of a missing or
/// unreadable file carry the stored secrets too.
CommonConfiguration load_common_config(const std::filesystem::path& path, SecretStore& secrets);

/// Stores the secret members in `secrets` (removing the entries of absent ones, but for an
/// entry whose read failed at load: that one is kept), then writes the record with null
/// secrets to `path`. Throws SettingsFileError "Failed to write {}: {}";
/// when a secret cannot be stored the file is left as it was.
void write_common_config_file(const std::filesystem::path& path, const CommonConfiguration& config,
                              SecretStore& secrets);

/// The credential storage of this user: the Secret Service when the session bus offers one,
/// else the encrypted file store in the data directory. Opened on first use.
SecretStore& settings_secret_store();

/// The same three for common.json in the data directory and the user's credential storage.
CommonConfiguration load_common_config();
void write_common_config_file(const CommonConfiguration& config);
/// Writes common.json and logs a failure instead of throwing it.
void save_common_config_file(const CommonConfiguration& config);

}  // namespace fernwick::settings
