#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace fernwick::settings {

struct NetworkSettings;

/// The maker's proxy of the content APIs and its files host (record defaults).
inline constexpr std::string_view kContentProxyBase = "https://content.fernwick.app";
inline constexpr std::string_view kFilesHostBase = "https://files.fernwick.app";
/// Fernwick's own service; the readers append their path.
inline constexpr std::string_view kFernwickServiceBase = "https://api.fernwick.app";

/// Public fallbacks of the endpoint keys, used when a key is unset or empty.
inline constexpr std::string_view kPublicModrinthApi = "https://api.modrinth.com/v2";
inline constexpr std::string_view kPublicCurseForgeApi = "https://api.curseforge.com/v1";
inline constexpr std::string_view kPublicForgeFiles = "https://files.minecraftforge.net";
inline constexpr std::string_view kPublicForgeMaven = "https://maven.minecraftforge.net";
inline constexpr std::string_view kPublicNeoForgeMaven = "https://maven.neoforged.net/releases";
inline constexpr std::string_view kPublicFabricMeta = "https://meta.fabricmc.net";
inline constexpr std::string_view kPublicFabricMaven = "https://maven.fabricmc.net";
inline constexpr std::string_view kPublicQuiltMeta = "https://meta.quiltmc.org";
inline constexpr std::string_view kPublicMojangApi = "https://api.mojang.com";
inline constexpr std::string_view kPublicMojangSession = "https://sessionserver.mojang.com";
inline constexpr std::string_view kPublicMojangTextures = "https://textures.minecraft.net";
inline constexpr std::string_view kFernwickAuthBase = "https://api.fernwick.app/api/v1/auth";
inline constexpr std::string_view kFernwickSkinsBase = "https://api.fernwick.app/api/v1/skins";
inline constexpr std::string_view kFernwickSocialBase = "https://api.fernwick.app/api/v1/social";
inline constexpr std::string_view kFernwickServersBase = "https://api.fernwick.app/api/v1/servers";
inline constexpr std::string_view kAuthlibInjectorDownload =
    "https://authlib-injector.yushi.moe/artifact/56/authlib-injector-1.2.8.jar";
/// The SHA-256 of that release's jar: no other bytes are handed to the game.
inline constexpr std::string_view kAuthlibInjectorSha256 =
    "9c7f4343e6c82034958ffb48c14a2cb0c85928be7283103ce17da00c6d5a7b10";
/// The VisualVM release a profiled launch opens, and the SHA-256 of that release's archive: no
/// other bytes are unpacked and run.
inline constexpr std::string_view kVisualVmDownload =
    "https://github.com/oracle/visualvm/releases/download/2.2.1/visualvm_221.zip";
inline constexpr std::string_view kVisualVmSha256 =
    "6884c908c9e10a959dea8e7b168b496515c0310d6b86a35ce96b8197231f4ef3";

/// Public hosts that the mirror rewriting recognises.
inline constexpr std::string_view kFabricMavenHost = "maven.fabricmc.net";
inline constexpr std::string_view kQuiltMavenHost = "maven.quiltmc.org";
inline constexpr std::string_view kModrinthCdnHost = "cdn.modrinth.com";
inline constexpr std::string_view kCurseForgeCdnHost = "media.forgecdn.net";

/// `configured` with every trailing ASCII "/" removed when it is set and not empty, else
/// `fallback`. Emptiness is tested before trimming, so "///" gives the empty text.
std::string resolve_base_url(const std::optional<std::string>& configured,
                             std::string_view fallback);

/// `url` with its leading "https://" + `host` or "http://" + `host` replaced by `base` (trailing
/// "/" removed); unchanged when `base` is unset or empty or the URL is on another host.
/// The comparison is exact and case-sensitive.
std::string rewrite_to_mirror(std::string_view url, std::string_view host,
                              const std::optional<std::string>& base);

/// The six loader endpoints of `settings`, each resolved with its public fallback.
std::string quilt_meta_base_url(const NetworkSettings& settings);
std::string fabric_meta_base_url(const NetworkSettings& settings);
std::string forge_files_base_url(const NetworkSettings& settings);
std::string forge_maven_base_url(const NetworkSettings& settings);
std::string fabric_maven_base_url(const NetworkSettings& settings);
std::string neoforge_maven_base_url(const NetworkSettings& settings);

/// The same six read from the process-wide settings at each call (takes the settings lock;
/// call without holding it).
std::string quilt_meta_base_url();
std::string fabric_meta_base_url();
std::string forge_files_base_url();
std::string forge_maven_base_url();
std::string fabric_maven_base_url();
std::string neoforge_maven_base_url();

/// Whether the process-wide settings follow the beta update channel.
bool is_beta_channel();

/// A Fabric or Quilt repository URL rewritten to the configured mirrors (Fabric first).
std::string mirror_fabric_quilt_url(std::string_view url);
/// A Modrinth CDN URL rewritten to the configured mirror.
std::string mirror_modrinth_cdn_url(std::string_view url);
/// A CurseForge media URL rewritten to the configured mirror.
std::string mirror_curseforge_cdn_url(std::string_view url);

/// The local authlib-injector jar: <data dir>/tools/authlib-injector.jar.
std::filesystem::path authlib_injector_path();
/// The agent's download URL: the configured one without trailing "/", else the built-in one.
std::string authlib_injector_url();

}  // namespace fernwick::settings
