/*
 * Checks which tunnel URLs are let through: wss to the co-op service's exact host, in any letter
 * case and with port 443 spelled out, while lookalike hosts and other schemes are refused.
 */
#include "coop/tunnel/tunnel_address.h"

#include <gtest/gtest.h>

namespace fernwick::coop::tunnel {
namespace {

TEST(TunnelAddressTest, TokenGoesOnlyOverTlsToTheCoopService) {
  struct Case {
    std::string url;
    bool accepted;
  };
  const Case cases[] = {
      {"wss://api.fernwick.app/api/v1/coop/tunnel/abc", true},
      {"WSS://API.Fernwick.App:443/t", true},
      {"ws://api.fernwick.app/t", false},
      {"ws://evil.example/", false},
      {"wss://evil.example/", false},
      {"wss://api.fernwick.app.evil.example/", false},
      {"wss://evil.example/?api.fernwick.app", false},
      {"https://api.fernwick.app/", false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    auto refused = refuse_tunnel_url(c.url);
    // The function answers the reason for a refusal, so an empty optional means accepted.
    EXPECT_EQ(!refused.has_value(), c.accepted) << refused.value_or("");
  }
}

}  // namespace
}  // namespace fernwick::coop::tunnel
