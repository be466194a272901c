#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "settings/endpoints.h"
#include "settings/proxy_settings.h"

namespace fernwick::settings {

/// Release channel of the self-update.
enum class UpdateChannel : std::uint8_t { Stable = 0, Beta = 1 };

/// The JSON text of a channel: "stable" or "beta".
std::string_view update_channel_name(UpdateChannel channel);

/// Identifier of the default log-paste service; the log upload recognises it as its default.
inline constexpr std::string_view kDefaultPastebinService = "mclo.gs";

/// What the launcher needs to reach the network: update channel, time-out, paste service,
/// provider keys, endpoint bases and the proxy. Texts are stored unchanged; their users resolve
/// them (see endpoints.h).
struct NetworkSettings {
  bool check_updates = true;
  UpdateChannel update_channel = UpdateChannel::Stable;
  std::uint64_t request_timeout = 10;
  std::string pastebin_service{kDefaultPastebinService};
  std::optional<std::string> pastebin_api_url;
  /// Kept in the credential storage, never in common.json.
  std::optional<std::string> modrinth_api_key;
  /// Kept in the credential storage, never in common.json.
  std::optional<std::string> curseforge_api_key;
  std::optional<std::string> modrinth_base_url = std::string(kContentProxyBase) + "/modrinth/v2";
  std::optional<std::string> curseforge_base_url = std::string(kContentProxyBase) + "/curseforge/v1";
  std::optional<std::string> modrinth_cdn_base_url = std::string(kFilesHostBase) + "/mr";
  std::optional<std::string> curseforge_cdn_base_url = std::string(kFilesHostBase) + "/cf";
  std::optional<std::string> forge_files_base_url = std::string(kFilesHostBase) + "/ff";
  std::optional<std::string> forge_maven_base_url = std::string(kFilesHostBase) + "/fm";
  std::optional<std::string> neoforge_maven_base_url;
  std::optional<std::string> fabric_meta_base_url = std::string(kFilesHostBase) + "/fat";
  std::optional<std::string> fabric_maven_base_url = std::string(kFilesHostBase) + "/fam";
  std::optional<std::string> quilt_meta_base_url = std::string(kFilesHostBase) + "/qut";
  std::optional<std::string> quilt_maven_base_url = std::string(kFilesHostBase) + "/qum";
  /// Also read under the older key `identity_base_url`.
  std::optional<std::string> fernwick_base_url;
  std::optional<std::string> mojang_api_base_url;
  std::optional<std::string> mojang_session_base_url;
  std::optional<std::string> mojang_textures_base_url;
  std::optional<std::string> skins_api_base_url;
  std::optional<std::string> social_base_url;
  std::optional<std::string> servers_base_url;
  std::optional<std::string> authlib_injector_url;
  std::optional<std::string> microsoft_client_id;
  ProxySettings proxy_settings;

  bool operator==(const NetworkSettings&) const = default;
};

/// The record with every default: the mod-platform APIs through the content proxy, loader
/// metadata, repositories and CDNs through the files host, everything else unset.
inline NetworkSettings default_network_settings() { return NetworkSettings{}; }

}  // namespace fernwick::settings
