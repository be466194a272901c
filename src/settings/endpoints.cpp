/*
 * Chooses the base address for each loader service and moves URLs onto a configured mirror. The
 * six loader functions pass their own optional setting and public constant to resolve_base_url,
 * while rewrite_to_mirror swaps scheme and host and keeps the rest of the URL. Both work on plain
 * text, without parsing a URL or using the network, and both treat an empty setting as unset.
 */
#include "settings/endpoints.h"

#include "settings/network_settings.h"

namespace fernwick::settings {
namespace {

// '/' never occurs inside a multi-byte UTF-8 sequence, so trimming bytes trims characters.
std::string trim_trailing_slashes(std::string text) {
  while (!text.empty() && text.back() == '/') text.pop_back();
  return text;
}

}  // namespace

std::string resolve_base_url(const std::optional<std::string>& configured,
                             std::string_view fallback) {
  if (configured && !configured->empty()) return trim_trailing_slashes(*configured);
  return std::string(fallback);
}

std::string rewrite_to_mirror(std::string_view url, std::string_view host,
                              const std::optional<std::string>& base) {
  if (!base || base->empty()) return std::string(url);
  for (std::string_view scheme : {"https://", "http://"}) {
    const std::string prefix = std::string(scheme) + std::string(host);
    if (url.starts_with(prefix)) {
      // The matched prefix ends with the host, so the remainder keeps its own leading "/".
      // Trimming the base prevents a doubled slash where the two meet.
      return trim_trailing_slashes(*base) + std::string(url.substr(prefix.size()));
    }
  }
  return std::string(url);
}

std::string quilt_meta_base_url(const NetworkSettings& s) {
  return resolve_base_url(s.quilt_meta_base_url, kPublicQuiltMeta);
}
std::string fabric_meta_base_url(const NetworkSettings& s) {
  return resolve_base_url(s.fabric_meta_base_url, kPublicFabricMeta);
}
std::string forge_files_base_url(const NetworkSettings& s) {
  return resolve_base_url(s.forge_files_base_url, kPublicForgeFiles);
}
std::string forge_maven_base_url(const NetworkSettings& s) {
  return resolve_base_url(s.forge_maven_base_url, kPublicForgeMaven);
}
std::string fabric_maven_base_url(const NetworkSettings& s) {
  return resolve_base_url(s.fabric_maven_base_url, kPublicFabricMaven);
}
std::string neoforge_maven_base_url(const NetworkSettings& s) {
  return resolve_base_url(s.neoforge_maven_base_url, kPublicNeoForgeMaven);
}

}  // namespace fernwick::settings
