#include "config/http_settings.h"

#include "config/common_config.h"
#include "util/http/shared_client.h"

namespace fernwick::config {

// Filled by position, so the order here has to follow ProxyConfig's members.
http::ProxyConfig to_proxy_config(const ProxySettings& s) {
  return http::ProxyConfig{s.proxy_type, s.ip, s.port, s.login, s.password};
}

void connect_http_to_settings() {
  // Registers a function instead of values: a call reads the proxy and time-out that COMMON_CONFIG
  // holds at that moment.
  http::set_http_settings_source([] {
    return COMMON_CONFIG->with([](const CommonConfiguration& c) {
      return http::HttpSettings{to_proxy_config(c.network_settings.proxy_settings),
                                c.network_settings.request_timeout};
    });
  });
}

}  // namespace fernwick::config
