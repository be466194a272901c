#pragma once

#include "config/proxy_settings.h"
#include "util/http/proxy_config.h"

namespace fernwick::config {

/// The proxy fields as the HTTP layer takes them.
http::ProxyConfig to_proxy_config(const ProxySettings& settings);

/// Makes the shared HTTP client read its proxy and time-out from the process-wide settings.
/// Called once at start-up, before the first request.
void connect_http_to_settings();

}  // namespace fernwick::config
