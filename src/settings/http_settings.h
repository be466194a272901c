#pragma once

#include "net/http/proxy_config.h"
#include "settings/proxy_settings.h"

namespace fernwick::settings {

/// The proxy fields as the HTTP layer takes them.
net::http::ProxyConfig to_proxy_config(const ProxySettings& settings);

/// Makes the shared HTTP client read its proxy and time-out from the process-wide settings.
/// Called once at start-up, before the first request.
void connect_http_to_settings();

}  // namespace fernwick::settings
