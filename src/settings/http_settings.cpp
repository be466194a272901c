/*
 * Connects the shared HTTP client to the process-wide settings. The registered callback stores no
 * values: each call builds HttpSettings afresh inside COMMON_CONFIG->with, so later settings
 * changes are seen.
 */
#include "settings/http_settings.h"

#include "net/http/shared_client.h"
#include "settings/common_config.h"

namespace fernwick::settings {

net::http::ProxyConfig to_proxy_config(const ProxySettings& s) {
  return net::http::ProxyConfig{s.proxy_type, s.ip, s.port, s.login, s.password};
}

void connect_http_to_settings() {
  net::http::set_http_settings_source([] {
    return COMMON_CONFIG->with([](const CommonConfiguration& c) {
      return net::http::HttpSettings{to_proxy_config(c.network_settings.proxy_settings),
                                     c.network_settings.request_timeout};
    });
  });
}

}  // namespace fernwick::settings
