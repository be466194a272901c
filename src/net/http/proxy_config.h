#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace fernwick::net::http {

/// The proxy fields of the launcher's network settings, copied for one client build. The
/// settings module fills it from its own record; this module never reads the settings itself.
struct ProxyConfig {
  std::string proxy_type = "none";  ///< exactly "none": no proxy; otherwise the scheme, any case
  std::optional<std::string> ip;    ///< host name or address as typed
  std::optional<std::uint16_t> port;
  std::optional<std::string> login;
  std::optional<std::string> password;

  bool operator==(const ProxyConfig&) const = default;
};

/// Hosts whose requests never go through the proxy: localhost, 127.0.0.1 and [::1]. The IPv6
/// loopback is written without brackets, the form in which the transfer library matches it.
inline constexpr std::string_view kNoProxyHosts = "localhost,127.0.0.1,::1";

/// Port taken when the settings name none.
inline constexpr std::uint16_t kDefaultProxyPort = 8080;

/// A proxy that is configured and usable.
struct ProxyPlan {
  std::string url;  ///< "scheme://host:port", scheme lower-cased
  std::optional<std::string> login;
  std::optional<std::string> password;  ///< set exactly when login is

  bool operator==(const ProxyPlan&) const = default;
};

/// What a configuration asks for: no proxy (nullopt), a usable proxy, or, as the error, the
/// reason why the configured proxy cannot be used. No proxy is configured when `proxy_type` is
/// exactly "none" or `ip` is absent. Credentials go with the proxy when `login` is set and not
/// empty and `password` is set (it may be empty).
std::expected<std::optional<ProxyPlan>, std::string> plan_proxy(const ProxyConfig& config);

/// The text a settings save fails with when the proxy it would store cannot be used, for
/// example "Invalid proxy settings: unsupported proxy type `ftp`"; nothing when it can (or when
/// no proxy is configured).
std::optional<std::string> validate_proxy_config(const ProxyConfig& config);

}  // namespace fernwick::net::http
