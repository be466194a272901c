/*
 * Checks how proxy_route turns proxy settings and a target host into a route. Its result has two
 * layers: the outer one holds an error when the settings are unusable, and the inner one is empty
 * when the connection should go direct. The tests take these outcomes in turn: a route, no route,
 * an error.
 */
#include "net/websocket/proxy_tunnel.h"

#include <gtest/gtest.h>

namespace fernwick::net::websocket {
namespace {

http::ProxyConfig proxy(std::string type, std::string ip = "proxy.example",
                        std::uint16_t port = 3128) {
  http::ProxyConfig config;
  config.proxy_type = std::move(type);
  config.ip = std::move(ip);
  config.port = port;
  return config;
}

TEST(ProxyRoute, FollowsTheProxyKind) {
  // The type is spelled in upper case here and must still be recognised.
  auto http_route = proxy_route(proxy("HTTP"), "api.example.net");
  ASSERT_TRUE(http_route && *http_route);
  EXPECT_EQ((*http_route)->kind, ProxyRoute::Kind::kHttpConnect);
  EXPECT_EQ((*http_route)->host, "proxy.example");
  EXPECT_EQ((*http_route)->port, 3128);
  auto socks = proxy_route(proxy("socks5"), "api.example.net");
  ASSERT_TRUE(socks && *socks);
  EXPECT_EQ((*socks)->kind, ProxyRoute::Kind::kSocks5);
  auto socks_names = proxy_route(proxy("socks5h"), "api.example.net");
  ASSERT_TRUE(socks_names && *socks_names);
  EXPECT_EQ((*socks_names)->kind, ProxyRoute::Kind::kSocks5Names);
}

TEST(ProxyRoute, LoopbackAndNoProxyGoDirect) {
  for (const char* host : {"localhost", "127.0.0.1", "::1"}) {
    // The proxy itself is usable, so an empty route can only come from the host.
    auto route = proxy_route(proxy("http"), host);
    ASSERT_TRUE(route);
    EXPECT_FALSE(*route) << host;
  }
  auto none = proxy_route(proxy("none"), "api.example.net");
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);
}

TEST(ProxyRoute, ProxiesThatCannotCarryAWebsocketAreRefusedNotBypassed) {
  const std::pair<http::ProxyConfig, const char*> cases[] = {
      {proxy("socks4"), "a socks4 proxy cannot carry websocket connections; use http or socks5"},
      {proxy("https"), "a https proxy cannot carry websocket connections; use http or socks5"},
      {proxy("ftp"), "invalid proxy settings: unsupported proxy type `ftp`"},
      {proxy("http", ""), "invalid proxy settings: the proxy address is empty"},
  };
  for (const auto& [config, text] : cases) {
    auto route = proxy_route(config, "api.example.net");
    // The outer layer must fail here: an empty route would read as leave to connect directly, past
    // the proxy.
    ASSERT_FALSE(route) << text;
    EXPECT_EQ(route.error(), text);
  }
}

}  // namespace
}  // namespace fernwick::net::websocket
