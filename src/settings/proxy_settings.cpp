/*
 * Turns the stored proxy settings into the route in force, if there is one, and formats that route
 * as an address.
 */
#include "settings/proxy_settings.h"

#include <fmt/format.h>

#include "util/text/utf8.h"

namespace fernwick::settings {

std::string ProxyRoute::address() const { return fmt::format("{}://{}:{}", scheme, host, port); }

std::optional<ProxyRoute> derive_proxy(const ProxySettings& settings) {
  if (settings.proxy_type == "none" || !settings.ip) return std::nullopt;
  ProxyRoute route;
  // Type "SOCKS5" with no port set gives scheme "socks5" and port 8080.
  route.scheme = util::text::ascii_lower(settings.proxy_type);
  route.host = *settings.ip;
  route.port = settings.port.value_or(kDefaultProxyPort);
  if (settings.login && !settings.login->empty() && settings.password) {
    route.credentials = ProxyCredentials{*settings.login, *settings.password};
  }
  return route;
}

}  // namespace fernwick::settings
