#pragma once

#include <cstdint>
#include <functional>

#include "net/http/http_client.h"
#include "net/http/proxy_config.h"

namespace fernwick::net::http {

/// What the shared client takes from the launcher's network settings.
struct HttpSettings {
  ProxyConfig proxy;
  /// Seconds one request attempt may take; 0 stands for 10.
  std::uint64_t request_timeout = 0;
};

/// Installs where the settings come from (the settings module reads its configuration under
/// its lock and copies these fields). Until one is installed, no proxy and 10 seconds apply.
/// Must not be called while requests are being built on other threads.
void set_http_settings_source(std::function<HttpSettings()> source);

/// The settings as the installed source gives them now.
HttpSettings current_http_settings();

/// The configured request time-out in whole seconds; 10 when the setting is 0.
std::uint64_t request_timeout_secs();

/// A new client from the current settings: 30-second connect time-out, redirects followed,
/// the configured proxy. Never fails (see HttpClient).
HttpClient build_http_client();

/// Builds a new client from the current settings and makes it the shared one. Requests
/// already started finish on the client they took. Call after every settings save.
void rebuild_http_client();

/// A handle on the shared client, built on first use.
HttpClient http_client();

/// A new client for the sign-in code exchange: as the shared one, but following no redirects.
HttpClient oauth_http_client();

}  // namespace fernwick::net::http
