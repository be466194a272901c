/*
 * Turns the proxy settings into a checked URL with optional credentials, or into the reason they
 * cannot be used. plan_proxy makes every decision; validate_proxy_config runs it only for its
 * error, so saving and using a proxy follow the same rules.
 */
#include "net/http/proxy_config.h"

#include <algorithm>
#include <array>

#include <fmt/format.h>
#include <boost/url/parse.hpp>

#include "util/text/utf8.h"

namespace fernwick::net::http {
namespace {

// The proxy kinds the transfer library speaks.
constexpr std::array<std::string_view, 6> kSchemes{"http",    "https",  "socks4",
                                                   "socks4a", "socks5", "socks5h"};

std::string lower(std::string_view text) {
  // Unicode lower-casing changes no character that may appear in a valid scheme; the ASCII form
  // is enough to tell a valid scheme from an invalid one.
  return util::text::ascii_lower(text);
}

}  // namespace

std::expected<std::optional<ProxyPlan>, std::string> plan_proxy(const ProxyConfig& config) {
  // This test comes before lower-casing, so "None" with an address set is reported as unsupported,
  // while any type without an address means no proxy.
  if (config.proxy_type == "none" || !config.ip) return std::optional<ProxyPlan>();
  const std::string scheme = lower(config.proxy_type);
  if (std::ranges::find(kSchemes, scheme) == kSchemes.end()) {
    return std::unexpected(fmt::format("unsupported proxy type `{}`", config.proxy_type));
  }
  if (config.ip->empty()) return std::unexpected(std::string("the proxy address is empty"));
  // The default replaces only an absent port; an explicit 0 stays 0 and is refused below.
  const std::uint16_t port = config.port.value_or(kDefaultProxyPort);
  if (port == 0) return std::unexpected(std::string("the proxy port 0 is not usable"));
  ProxyPlan plan;
  plan.url = fmt::format("{}://{}:{}", scheme, *config.ip, port);
  auto parsed = boost::urls::parse_absolute_uri(plan.url);
  if (!parsed || parsed->host().empty() || parsed->port_number() != port ||
      parsed->has_userinfo() || !parsed->encoded_path().empty()) {
    return std::unexpected(fmt::format("`{}` is not a valid proxy address", *config.ip));
  }
  // A login without a password is ignored, not an error: both plan fields then stay unset.
  if (config.login && !config.login->empty() && config.password) {
    plan.login = *config.login;
    plan.password = *config.password;
  }
  return std::optional<ProxyPlan>(std::move(plan));
}

std::optional<std::string> validate_proxy_config(const ProxyConfig& config) {
  auto plan = plan_proxy(config);
  if (plan) return std::nullopt;
  return "Invalid proxy settings: " + plan.error();
}

}  // namespace fernwick::net::http
