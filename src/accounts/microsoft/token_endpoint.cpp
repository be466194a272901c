/*
 * Builds two form-encoded POSTs for the token endpoint, one per grant, and sends both through a
 * single coroutine that parses the JSON answer. The public functions only pair a request builder
 * with that sender, and no state is kept between calls.
 */
#include "accounts/microsoft/token_endpoint.h"

#include <chrono>

#include "accounts/microsoft/credential_errors.h"
#include "net/http/request.h"
#include "net/http/shared_client.h"

namespace fernwick::accounts::microsoft {
namespace {

// Takes the options by value so that the coroutine frame owns them while the request is suspended.
// Only HttpRequestError is converted; other exceptions pass through unchanged.
boost::asio::awaitable<OAuthTokenAnswer> request_tokens(net::http::RequestOptions options) {
  try {
    co_return co_await net::http::request_json<OAuthTokenAnswer>(std::move(options));
  } catch (const net::http::HttpRequestError& failure) {
    throw without_body(failure);
  }
}

}  // namespace

static net::http::RequestOptions refresh_request(const MicrosoftEndpoints& endpoints,
                                                 std::string client_id, std::string refresh_token) {
  auto options = net::http::new_request_options("POST", endpoints.token_url());
  options.context = "Token refresh";
  options.with_form_body({{"client_id", std::move(client_id)},
                          {"grant_type", "refresh_token"},
                          {"refresh_token", std::move(refresh_token)}});
  return options;
}

static net::http::RequestOptions exchange_request(const MicrosoftEndpoints& endpoints,
                                                  CodeExchange exchange) {
  auto options = net::http::new_request_options("POST", endpoints.token_url());
  options.context = "Token exchange";
  options.timeout = std::chrono::seconds(30);
  // An OAuth authorization code is good for one use, so a second send could be refused even after
  // the first had succeeded. The refresh request does not choose a client of its own.
  options.with_client(net::http::oauth_http_client());
  // The redirect address must equal the one in the authorization address, and the verifier must
  // belong to the challenge sent there, or the endpoint refuses the code.
  options.with_header("accept", "application/json")
      .with_form_body({{"grant_type", "authorization_code"},
                       {"code", std::move(exchange.code)},
                       {"code_verifier", std::move(exchange.code_verifier)},
                       {"client_id", std::move(exchange.client_id)},
                       {"redirect_uri", std::move(exchange.redirect_uri)}});
  return options;
}

// The body first runs when the awaitable is awaited, so the referenced endpoints must still be
// alive then.
boost::asio::awaitable<OAuthTokenAnswer> refresh_microsoft_token(
    const MicrosoftEndpoints& endpoints, std::string client_id, std::string refresh_token) {
  co_return co_await request_tokens(
      refresh_request(endpoints, std::move(client_id), std::move(refresh_token)));
}

boost::asio::awaitable<OAuthTokenAnswer> exchange_code(const MicrosoftEndpoints& endpoints,
                                                       CodeExchange exchange) {
  co_return co_await request_tokens(exchange_request(endpoints, std::move(exchange)));
}

}  // namespace fernwick::accounts::microsoft
