#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/fake_response.h"

namespace fernwick::test {

/// One request that reached a FakeProxy.
struct ProxyRecord {
  enum class Kind {
    Forward,  ///< a plain HTTP request in absolute form ("GET http://host:port/path")
    Connect,  ///< an HTTP CONNECT tunnel (what a client uses for https through a proxy)
    Socks5,   ///< a SOCKS5 CONNECT
  };
  Kind kind = Kind::Forward;
  std::string method;                        ///< the HTTP method; "CONNECT" or "SOCKS5" for tunnels
  std::string target;                        ///< Forward: the absolute URL; tunnels: "host:port"
  HeaderList headers;                        ///< HTTP only
  std::optional<std::string> authorization;  ///< HTTP: the Proxy-Authorization value
  std::optional<std::string> user;           ///< SOCKS5: the user of the user/password method
  std::optional<std::string> password;       ///< SOCKS5: its password
};

/// A loopback forward proxy for proxy tests: HTTP (absolute-form requests and CONNECT tunnels)
/// and SOCKS5 (no authentication or user/password) on one port. It records what every client
/// asked for, with the credentials it presented, and relays to the origin, which in tests is a
/// FakeHttpServer on another loopback address.
///
/// Credentials are accepted whatever they are unless require_credentials() was called; then a
/// wrong or missing Proxy-Authorization is answered 407 and a wrong SOCKS5 login refused.
class FakeProxy {
 public:
  explicit FakeProxy(std::string address = "127.0.0.1");
  ~FakeProxy();
  FakeProxy(const FakeProxy&) = delete;
  FakeProxy& operator=(const FakeProxy&) = delete;

  void require_credentials(std::string user, std::string password);

  [[nodiscard]] const std::string& address() const;
  [[nodiscard]] std::uint16_t port() const;
  /// "SCHEME://ADDRESS:PORT", e.g. url("socks5").
  [[nodiscard]] std::string url(std::string_view scheme = "http") const;

  /// Every request so far, in arrival order.
  [[nodiscard]] std::vector<ProxyRecord> records() const;
  [[nodiscard]] std::size_t count() const;

  /// The Proxy-Authorization value a client sends for these credentials ("Basic ...").
  static std::string basic_credentials(std::string_view user, std::string_view password);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace fernwick::test
