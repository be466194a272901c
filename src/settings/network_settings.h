#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "serde/enum.h"
#include "serde/record.h"
#include "serde/std_codecs.h"
#include "settings/endpoints.h"
#include "settings/proxy_settings.h"

namespace fernwick::settings {

/// Release channel of the self-update.
enum class UpdateChannel : std::uint8_t { Stable = 0, Beta = 1 };

}  // namespace fernwick::settings

template <>
struct fernwick::serde::Enum<fernwick::settings::UpdateChannel> {
  static constexpr auto variants = std::array{
      variant(fernwick::settings::UpdateChannel::Stable, "stable"),
      variant(fernwick::settings::UpdateChannel::Beta, "beta"),
  };
};

namespace fernwick::settings {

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
  std::optional<std::string> curseforge_base_url =
      std::string(kContentProxyBase) + "/curseforge/v1";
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

}  // namespace fernwick::settings

template <>
struct fernwick::serde::Record<fernwick::settings::NetworkSettings> {
  using T = fernwick::settings::NetworkSettings;
  static constexpr std::string_view name = "NetworkSettings";
  static constexpr auto fields = std::tuple{
      field("check_updates", &T::check_updates).defaulted(),
      field("update_channel", &T::update_channel).defaulted(),
      field("request_timeout", &T::request_timeout).defaulted(),
      field("pastebin_service", &T::pastebin_service).defaulted(),
      field("pastebin_api_url", &T::pastebin_api_url).defaulted(),
      field("modrinth_api_key", &T::modrinth_api_key).defaulted(),
      field("curseforge_api_key", &T::curseforge_api_key).defaulted(),
      field("modrinth_base_url", &T::modrinth_base_url).defaulted(),
      field("curseforge_base_url", &T::curseforge_base_url).defaulted(),
      field("modrinth_cdn_base_url", &T::modrinth_cdn_base_url).defaulted(),
      field("curseforge_cdn_base_url", &T::curseforge_cdn_base_url).defaulted(),
      field("forge_files_base_url", &T::forge_files_base_url).defaulted(),
      field("forge_maven_base_url", &T::forge_maven_base_url).defaulted(),
      field("neoforge_maven_base_url", &T::neoforge_maven_base_url).defaulted(),
      field("fabric_meta_base_url", &T::fabric_meta_base_url).defaulted(),
      field("fabric_maven_base_url", &T::fabric_maven_base_url).defaulted(),
      field("quilt_meta_base_url", &T::quilt_meta_base_url).defaulted(),
      field("quilt_maven_base_url", &T::quilt_maven_base_url).defaulted(),
      field("fernwick_base_url", &T::fernwick_base_url).alias("identity_base_url").defaulted(),
      field("mojang_api_base_url", &T::mojang_api_base_url).defaulted(),
      field("mojang_session_base_url", &T::mojang_session_base_url).defaulted(),
      field("mojang_textures_base_url", &T::mojang_textures_base_url).defaulted(),
      field("skins_api_base_url", &T::skins_api_base_url).defaulted(),
      field("social_base_url", &T::social_base_url).defaulted(),
      field("servers_base_url", &T::servers_base_url).defaulted(),
      field("authlib_injector_url", &T::authlib_injector_url).defaulted(),
      field("microsoft_client_id", &T::microsoft_client_id).defaulted(),
      field("proxy_settings", &T::proxy_settings).defaulted(),
  };
};

namespace fernwick::settings {

/// The record with every default: the mod-platform APIs through the content proxy, loader
/// metadata, repositories and CDNs through the files host, everything else unset.
inline NetworkSettings default_network_settings() { return NetworkSettings{}; }

}  // namespace fernwick::settings
