#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "serde/record.h"
#include "serde/std_codecs.h"

namespace fernwick::settings {

/// The one proxy of the launcher's own HTTP traffic, as the settings page edits it. Texts are
/// stored unchanged; `derive_proxy` decides what is in force.
struct ProxySettings {
  std::string proxy_type = "none";
  std::optional<std::string> ip;
  std::optional<std::uint16_t> port;
  std::optional<std::string> login;
  /// Kept in the credential storage, never in common.json.
  std::optional<std::string> password;

  bool operator==(const ProxySettings&) const = default;
};

}  // namespace fernwick::settings

template <>
struct fernwick::serde::Record<fernwick::settings::ProxySettings> {
  using T = fernwick::settings::ProxySettings;
  static constexpr std::string_view name = "ProxySettings";
  static constexpr auto fields = std::tuple{
      field("proxy_type", &T::proxy_type).defaulted(),
      field("ip", &T::ip).defaulted(),
      field("port", &T::port).defaulted(),
      field("login", &T::login).defaulted(),
      field("password", &T::password).defaulted(),
  };
};

namespace fernwick::settings {

/// Basic credentials of a proxy in force.
struct ProxyCredentials {
  std::string login;
  std::string password;

  bool operator==(const ProxyCredentials&) const = default;
};

/// The proxy that the HTTP clients and installer processes use.
struct ProxyRoute {
  std::string scheme;  ///< `proxy_type` lower-cased: "http", "socks5", ...
  std::string host;    ///< `ip` verbatim.
  std::uint16_t port = 0;
  std::optional<ProxyCredentials> credentials;

  /// "scheme://host:port", the address handed to the HTTP client.
  std::string address() const;

  bool operator==(const ProxyRoute&) const = default;
};

/// Port taken when the settings name none.
inline constexpr std::uint16_t kDefaultProxyPort = 8080;

/// Hosts that bypass the proxy.
inline constexpr std::string_view kProxyBypassHosts = "localhost,127.0.0.1,[::1]";

/// The proxy in force for `settings`: none unless `proxy_type` is other than exactly "none" and
/// `ip` is set; credentials only when `login` is set and not empty and `password` is set (an
/// empty password counts).
std::optional<ProxyRoute> derive_proxy(const ProxySettings& settings);

}  // namespace fernwick::settings
