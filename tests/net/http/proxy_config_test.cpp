/*
 * Runs a table of proxy settings through plan_proxy and validate_proxy_config. A case ends in a
 * plan, in no plan because no proxy is wanted, or in an error text. The two functions must agree:
 * what can be planned validates without complaint, and a refusal gives the same reason after a
 * fixed prefix.
 */
#include "net/http/proxy_config.h"

#include <gtest/gtest.h>

namespace fernwick::net::http {
namespace {

struct Case {
  std::string name;
  // In order: type, address, port, login, password.
  ProxyConfig config;
  // Empty together with an empty error means that the settings are fine and ask for no proxy.
  std::optional<ProxyPlan> plan;  // expected when usable
  std::string error;              // expected when unusable; empty when usable
};

TEST(PlanProxy, FollowsTheSettingsRules) {
  // Credentials count only when the login is not empty and a password is set, even an empty one.
  // The type is lower-cased for the URL, but the switch-off word `none` is matched exactly. A
  // missing port becomes 8080, whereas a port of 0 is refused.
  const Case cases[] = {
      {"none switches off even with an address",
       {"none", "10.0.0.2", 3128, "u", "p"},
       std::nullopt,
       ""},
      {"no address means no proxy", {"http", std::nullopt, 3128, {}, {}}, std::nullopt, ""},
      {"port defaults to 8080",
       {"HTTP", "10.0.0.2", {}, {}, {}},
       ProxyPlan{"http://10.0.0.2:8080", {}, {}},
       ""},
      {"socks5 with port",
       {"socks5", "192.168.1.5", 1081, {}, {}},
       ProxyPlan{"socks5://192.168.1.5:1081", {}, {}},
       ""},
      {"host name",
       {"https", "proxy.example", 443, {}, {}},
       ProxyPlan{"https://proxy.example:443", {}, {}},
       ""},
      {"login without password: no credentials",
       {"http", "h", 1, "ann", {}},
       ProxyPlan{"http://h:1", {}, {}},
       ""},
      {"empty login: no credentials",
       {"http", "h", 1, "", "pw"},
       ProxyPlan{"http://h:1", {}, {}},
       ""},
      {"empty password counts",
       {"http", "h", 1, "ann", ""},
       ProxyPlan{"http://h:1", "ann", ""},
       ""},
      {"login and password",
       {"socks5h", "h", 1, "ann", "pw"},
       ProxyPlan{"socks5h://h:1", "ann", "pw"},
       ""},
      {"None is not the switch-off text",
       {"None", "h", 1, {}, {}},
       std::nullopt,
       "unsupported proxy type `None`"},
      {"unknown scheme", {"ftp", "h", 1, {}, {}}, std::nullopt, "unsupported proxy type `ftp`"},
      {"empty address", {"http", "", 1, {}, {}}, std::nullopt, "the proxy address is empty"},
      {"address with a path",
       {"http", "h/x", 1, {}, {}},
       std::nullopt,
       "`h/x` is not a valid proxy address"},
      {"address with a port of its own",
       {"http", "h:99", 1, {}, {}},
       std::nullopt,
       "`h:99` is not a valid proxy address"},
      {"address with credentials",
       {"http", "u@h", 1, {}, {}},
       std::nullopt,
       "`u@h` is not a valid proxy address"},
      {"blank inside",
       {"http", "my host", 1, {}, {}},
       std::nullopt,
       "`my host` is not a valid proxy address"},
      {"port zero", {"http", "h", 0, {}, {}}, std::nullopt, "the proxy port 0 is not usable"},
  };
  for (const auto& c : cases) {
    auto plan = plan_proxy(c.config);
    if (c.error.empty()) {
      // The streamed text is evaluated only when the check fails, so error() is not called on a
      // good plan.
      ASSERT_TRUE(plan.has_value()) << c.name << ": " << plan.error();
      // The planned value is itself optional, so this also compares `no proxy` with `no proxy`.
      EXPECT_EQ(*plan, c.plan) << c.name;
      EXPECT_EQ(validate_proxy_config(c.config), std::nullopt) << c.name;
    } else {
      ASSERT_FALSE(plan.has_value()) << c.name;
      EXPECT_EQ(plan.error(), c.error) << c.name;
      EXPECT_EQ(validate_proxy_config(c.config), "Invalid proxy settings: " + c.error) << c.name;
    }
  }
}

}  // namespace
}  // namespace fernwick::net::http
