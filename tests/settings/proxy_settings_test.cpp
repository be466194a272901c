/*
 * Pins how the stored proxy settings become a route to connect through, or none at all, and how a
 * route is written as an address. One table covers the derivation, with each case named so that a
 * failure can be told apart, and a single check covers the text form.
 */
#include "settings/proxy_settings.h"

#include <gtest/gtest.h>

namespace fernwick::settings {
namespace {

struct ProxyCase {
  const char* name;
  ProxySettings settings;
  std::optional<ProxyRoute> expected;
};

TEST(ProxySettingsTest, DeriveProxyFollowsTheRule) {
  using C = ProxyCredentials;
  // Only the exact type "none" switches the proxy off; the comparison comes before lower-casing,
  // so "None" turns into a scheme called "none". A missing host gives no route. A missing port
  // becomes 8080 for HTTP, while a port of 0 is a value and is kept. Credentials need a login that
  // isn't empty and a password that is present, even if it is "".
  const ProxyCase cases[] = {
      {"default", {}, std::nullopt},
      {"none with ip", {"none", "10.0.0.1", 3128, "u", "p"}, std::nullopt},
      {"socks5 without ip",
       {"SOCKS5", std::nullopt, 1080, std::nullopt, std::nullopt},
       std::nullopt},
      {"http without port",
       {"HTTP", "proxy.lan", std::nullopt, std::nullopt, std::nullopt},
       ProxyRoute{"http", "proxy.lan", 8080, std::nullopt}},
      {"capitalised None is a scheme",
       {"None", "proxy.lan", 1, std::nullopt, std::nullopt},
       ProxyRoute{"none", "proxy.lan", 1, std::nullopt}},
      {"socks5 with credentials",
       {"SOCKS5", "h", 1080, "user", "pw"},
       ProxyRoute{"socks5", "h", 1080, C{"user", "pw"}}},
      {"login without password",
       {"HTTP", "h", 80, "user", std::nullopt},
       ProxyRoute{"http", "h", 80, std::nullopt}},
      {"empty login", {"HTTP", "h", 80, "", "pw"}, ProxyRoute{"http", "h", 80, std::nullopt}},
      {"empty password counts",
       {"HTTP", "h", 80, "user", ""},
       ProxyRoute{"http", "h", 80, C{"user", ""}}},
      {"port zero kept",
       {"http", "h", 0, std::nullopt, std::nullopt},
       ProxyRoute{"http", "h", 0, std::nullopt}},
  };
  for (const auto& c : cases) EXPECT_EQ(derive_proxy(c.settings), c.expected) << c.name;
}

TEST(ProxySettingsTest, AddressJoinsSchemeHostAndPort) {
  // The extra parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ((ProxyRoute{"socks5", "127.0.0.1", 1080, std::nullopt}.address()),
            "socks5://127.0.0.1:1080");
}

}  // namespace
}  // namespace fernwick::settings
