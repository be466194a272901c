/*
 * Reads the Modrinth settings and builds request options from them. Nothing is kept between calls,
 * so a changed key applies from the next request built.
 */
#include "content/providers/modrinth/modrinth_endpoint.h"

#include "settings/common_config.h"
#include "settings/endpoints.h"

namespace fernwick::content::providers::modrinth {

std::string modrinth_base_url() {
  // The lambda returns a copy, so the value can be used after the configuration access has ended.
  const auto configured = settings::COMMON_CONFIG->with(
      [](const settings::CommonConfiguration& c) { return c.network_settings.modrinth_base_url; });
  return settings::resolve_base_url(configured, settings::kPublicModrinthApi);
}

std::optional<std::string> modrinth_api_key() {
  auto key = settings::COMMON_CONFIG->with(
      [](const settings::CommonConfiguration& c) { return c.network_settings.modrinth_api_key; });
  // An empty setting counts as no key, which keeps an empty "Authorization" header from being
  // sent.
  if (key && key->empty()) key.reset();
  return key;
}

net::http::RequestOptions modrinth_request_options(std::string url) {
  auto options = net::http::new_request_options("GET", std::move(url));
  options.context = "Modrinth API";
  options.max_attempts = 2;
  options.retry_delay = std::chrono::seconds(1);
  if (auto key = modrinth_api_key()) options.with_header("Authorization", std::move(*key));
  return options;
}

}  // namespace fernwick::content::providers::modrinth
