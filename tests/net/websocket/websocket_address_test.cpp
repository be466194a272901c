/*
 * Checks parse_websocket_url from both sides: URLs it must split into the parts needed to dial and
 * to send the request, and strings it must refuse with an exact message. The cases sit in tables,
 * and the URL is added to the failure output to tell which row broke.
 */
#include "net/websocket/websocket_address.h"

#include <gtest/gtest.h>

namespace fernwick::net::websocket {
namespace {

TEST(WebSocketAddress, ReadsSchemeHostPortAndTarget) {
  struct Case {
    const char* url;
    bool secure;
    const char* host;
    std::uint16_t port;
    const char* target;
    const char* host_header;
  };
  // Without a port, wss gives 443; without a path, the target becomes `/`. IPv6 brackets are
  // dropped from the host but return in the Host header.
  const Case cases[] = {
      {"wss://api.example.net/api/v1/core/connect", true, "api.example.net", 443,
       "/api/v1/core/connect", "api.example.net"},
      {"ws://127.0.0.1:4711", false, "127.0.0.1", 4711, "/", "127.0.0.1:4711"},
      {"WS://Host.example:80/a?b=c%20d", false, "Host.example", 80, "/a?b=c%20d", "Host.example"},
      {"wss://[::1]:8443/x", true, "::1", 8443, "/x", "[::1]:8443"},
  };
  for (const auto& c : cases) {
    auto address = parse_websocket_url(c.url);
    ASSERT_TRUE(address) << c.url << ": " << address.error();
    EXPECT_EQ(address->secure, c.secure) << c.url;
    EXPECT_EQ(address->host, c.host) << c.url;
    EXPECT_EQ(address->port, c.port) << c.url;
    EXPECT_EQ(address->target, c.target) << c.url;
    // The header leaves out the scheme's default port: 80 vanishes for ws, while 4711 stays.
    EXPECT_EQ(address->host_header(), c.host_header) << c.url;
  }
}

TEST(WebSocketAddress, RefusesWhatIsNoWebsocketUrl) {
  // 99999 does not fit a 16-bit port and must be refused, not wrapped to 34463.
  const std::pair<const char*, const char*> cases[] = {
      {"https://example.net/", "`https://example.net/` is not a ws or wss URL"},
      {"not a url", "`not a url` is not a valid URL"},
      {"ws://example.net:0/", "`ws://example.net:0/` has no usable port"},
      {"ws://example.net:99999/", "`ws://example.net:99999/` has no usable port"},
  };
  for (const auto& [url, text] : cases) {
    auto address = parse_websocket_url(url);
    ASSERT_FALSE(address) << url;
    EXPECT_EQ(address.error(), text);
  }
}

}  // namespace
}  // namespace fernwick::net::websocket
