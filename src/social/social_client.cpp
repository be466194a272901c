/*
 * Builds requests for the social service and the catalogue from two injected sources, the base URL
 * and the product session. A caller makes a URL, obtains a token of the required or optional kind,
 * and passes both to request, which sets retries and attaches the token. The factories at the end
 * wire in the launcher's settings and account.
 */
#include "social/social_client.h"

#include <chrono>

#include "settings/endpoints.h"
#include "social/service_base.h"
#include "social/social_bearer.h"
#include "social/social_error.h"
#include "util/text/percent.h"

namespace fernwick::social {

SocialClient::SocialClient(Dependencies dependencies) : deps_(std::move(dependencies)) {}

std::string SocialClient::url(std::string_view path) const {
  return url_under(deps_.base_url(), path);
}

std::string SocialClient::url_with_query(std::string_view path, const QueryPairs& pairs) const {
  std::string query;
  for (const auto& [key, value] : pairs) {
    // Only a missing value drops the pair; an empty one stays. With q="a b", page unset and
    // sort="", the query is q=a%20b&sort= and keys go in unencoded.
    if (!value) continue;
    if (!query.empty()) query += '&';
    query += key;
    query += '=';
    query += util::text::url_encode(*value);
  }
  std::string full = url(path);
  if (!query.empty()) full += "?" + query;
  return full;
}

boost::asio::awaitable<std::string> SocialClient::required_token() const {
  if (auto token = co_await deps_.session.ensure_token()) co_return std::move(*token);
  // Asked after the session policy ran, so an account it has just signed out counts as gone.
  throw SocialError(deps_.session.has_account() ? "social.error.accountUnavailable"
                                                : "social.error.signInRequired");
}

boost::asio::awaitable<std::optional<std::string>> SocialClient::optional_token() const {
  co_return co_await deps_.session.ensure_token();
}

net::http::RequestOptions SocialClient::request(std::string method, std::string url,
                                                std::string context,
                                                const std::optional<std::string>& token) const {
  // Compared before method is moved from on the next line.
  const bool read = method == "GET";
  auto options = net::http::new_request_options(std::move(method), std::move(url));
  options.context = std::move(context);
  if (read) {
    options.max_attempts = 2;
    options.retry_delay = std::chrono::seconds(1);
  }
  // Must follow the URL and context, because a refusal reads both for its message.
  with_optional_bearer(options, token);
  return options;
}

namespace {

SocialClient launcher_client(std::optional<std::string> settings::NetworkSettings::*setting,
                             std::string_view fallback) {
  // The fallback is captured as a view, so its text must outlive the client; both callers pass
  // settings constants.
  return SocialClient({[setting, fallback] { return configured_base_url(setting, fallback); },
                       product_account_session()});
}

}  // namespace

SocialClient launcher_social_client() {
  return launcher_client(&settings::NetworkSettings::social_base_url,
                         settings::kFernwickSocialBase);
}

SocialClient launcher_catalog_client() {
  return launcher_client(&settings::NetworkSettings::servers_base_url,
                         settings::kFernwickServersBase);
}

}  // namespace fernwick::social
