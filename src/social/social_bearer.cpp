/*
 * Decides whether a URL may carry the account token and attaches it if so. with_optional_bearer
 * asks may_carry_token first and throws before the options are changed.
 */
#include "social/social_bearer.h"

#include <fmt/format.h>
#include <boost/url/parse.hpp>

#include "social/social_error.h"
#include "util/text/utf8.h"

namespace fernwick::social {
namespace {

bool loopback_host(const boost::urls::url_view& url) {
  switch (url.host_type()) {
    case boost::urls::host_type::ipv4: return url.host_ipv4_address().is_loopback();
    case boost::urls::host_type::ipv6: return url.host_ipv6_address().is_loopback();
    case boost::urls::host_type::name:
      // The whole name must match, in any letter case; "localhost.example" is an ordinary remote
      // host.
      return util::text::ascii_lower(url.encoded_host()) == "localhost";
    default: return false;
  }
}

}  // namespace

bool may_carry_token(const std::string& url) {
  // A URL that does not parse as absolute gets no token, so doubt ends in refusal.
  const auto parsed = boost::urls::parse_absolute_uri(url);
  // Boost.URL 1.81 reads "http://127.0.0.1.evil.example/x" as the host 127.0.0.1 with the path
  // ".evil.example/x"; a path after an authority must begin with "/", so such a reading is wrong.
  if (!parsed || !parsed->has_authority()) return false;
  if (!parsed->encoded_path().empty() && !parsed->encoded_path().starts_with('/')) return false;
  const std::string scheme = util::text::ascii_lower(parsed->scheme());
  return scheme == "https" || (scheme == "http" && loopback_host(*parsed));
}

void with_optional_bearer(net::http::RequestOptions& options,
                          const std::optional<std::string>& token) {
  if (!token) return;
  if (!may_carry_token(options.url)) {
    // The looser reference grammar lets the message name a host even for URLs the check above
    // could not parse. Only scheme, host and port are quoted, so user info, path and query stay
    // out of the error text.
    const auto parsed = boost::urls::parse_uri_reference(options.url);
    const std::string where = parsed
                                  ? fmt::format("{}://{}", std::string_view(parsed->scheme()),
                                                std::string_view(parsed->encoded_host_and_port()))
                                  : std::string("an address that does not read");
    throw SocialError(fmt::format("{}: the account token is sent only over https, not to {}",
                                  options.context, where));
  }
  options.with_bearer(*token);
}

}  // namespace fernwick::social
