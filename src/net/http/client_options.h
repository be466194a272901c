#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "net/http/host_map.h"
#include "net/http/proxy_config.h"

namespace fernwick::net::http {

/// How a client is built: the settings a client carries for all its requests.
struct ClientOptions {
  /// Bounds only the establishment of a connection; the time limit of a whole request is the
  /// request's own.
  std::chrono::milliseconds connect_timeout{30000};
  /// Follow redirects (at most 10); off, a redirect answer reaches the caller unchanged.
  bool follow_redirects = true;
  ProxyConfig proxy;
  /// Where requests for mapped origins go instead, redirect targets included; none: as given.
  /// The shared clients carry process_host_map().
  std::shared_ptr<const HostMap> host_map;
};

namespace detail {

/// ClientOptions with the proxy worked out once per build.
struct ClientSettings {
  std::chrono::milliseconds connect_timeout{30000};
  bool follow_redirects = true;
  std::optional<ProxyPlan> proxy;
  /// Set when the configured proxy cannot be used: every request then fails with it.
  std::optional<std::string> proxy_error;
};

}  // namespace detail
}  // namespace fernwick::net::http
