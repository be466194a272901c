/*
 * Works out where the skin service is and builds the account's requests to it. The base address
 * can come from the settings, so it is checked before the token is attached: https may carry it to
 * any host, plain http only to this machine.
 */
#include "skins/client/skins_endpoint.h"

#include <fmt/format.h>
#include <boost/url/ipv4_address.hpp>
#include <boost/url/parse.hpp>

#include "settings/common_config.h"
#include "settings/endpoints.h"
#include "skins/client/skins_error.h"
#include "util/text/utf8.h"

namespace fernwick::skins::client {

std::string skins_api_base() {
  std::string configured =
      settings::COMMON_CONFIG->with([](const settings::CommonConfiguration& c) {
        return c.network_settings.skins_api_base_url.value_or("");
      });
  while (!configured.empty() && configured.back() == '/') configured.pop_back();
  // Nothing left (unset, empty or only slashes): a relative base would name no service.
  return configured.empty() ? std::string(settings::kFernwickSkinsBase) : configured;
}

bool may_carry_token(std::string_view base) {
  // Text without a scheme does not parse as an absolute address, so it is refused.
  const auto url = boost::urls::parse_absolute_uri(base);
  if (!url) return false;
  const std::string scheme = util::text::ascii_lower(url->scheme());
  if (scheme == "https") return true;
  if (scheme != "http") return false;
  switch (url->host_type()) {
    case boost::urls::host_type::ipv4: return url->host_ipv4_address().is_loopback();
    case boost::urls::host_type::ipv6: return url->host_ipv6_address().is_loopback();
    case boost::urls::host_type::name:
      // The name is compared as text and not resolved, so another name that leads to this machine
      // is refused; decoding and lowering let "LOCALHOST" pass.
      return util::text::ascii_lower(url->encoded_host().decode()) == "localhost";
    default: return false;
  }
}

net::http::RequestOptions account_request(std::string method, std::string_view path,
                                          std::string context, std::string token) {
  // Read once, so the address that is checked is the one the request uses, even if the setting
  // changes meanwhile.
  const std::string base = skins_api_base();
  if (!may_carry_token(base)) {
    throw SkinsError(fmt::format(
        "{}: the account token is sent only to an https address, not to {}", context, base));
  }
  auto options = net::http::new_request_options(std::move(method),
                                                fmt::format("{}/public/skins/{}", base, path));
  options.context = std::move(context);
  options.body_limit = kServiceAnswerLimit;
  options.with_bearer(std::move(token));
  return options;
}

}  // namespace fernwick::skins::client
