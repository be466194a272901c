/*
 * Small helpers that give a service its base URL from the settings and append a path to it.
 */
#include "social/service_base.h"

#include "settings/common_config.h"
#include "settings/endpoints.h"

namespace fernwick::social {

std::string configured_base_url(std::optional<std::string> settings::NetworkSettings::*setting,
                                std::string_view fallback) {
  // Copied out under the settings lock, so the fallback and slash handling work on a private copy.
  std::optional<std::string> configured;
  settings::COMMON_CONFIG->with(
      [&](const settings::CommonConfiguration& c) { configured = c.network_settings.*setting; });
  return settings::resolve_base_url(configured, fallback);
}

std::string url_under(std::string_view base, std::string_view path) {
  std::string url(base);
  url += '/';
  url += path;
  return url;
}

}  // namespace fernwick::social
