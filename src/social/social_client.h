#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "net/http/request.h"
#include "net/http/request_options.h"
#include "social/product_session.h"

namespace fernwick::social {

/// Query pairs in their order; a pair without a value is left out.
using QueryPairs = std::vector<std::pair<std::string_view, std::optional<std::string>>>;

/// What every request to the social service and the server catalogue shares: where the
/// service is, the three session kinds (required, optional, none), and the request set-up
/// (reads sent twice one second apart, writes once). Keeps nothing between calls.
class SocialClient {
 public:
  struct Dependencies {
    /// The service's base, read anew for every request, without trailing "/".
    std::function<std::string()> base_url;
    ProductSession session;
  };

  explicit SocialClient(Dependencies dependencies);

  /// The base, "/" and the path as given.
  [[nodiscard]] std::string url(std::string_view path) const;
  /// url(path) followed by "?" and the pairs that have a value, each key=value with the value
  /// percent-encoded (url_encode); no "?" when no pair has a value.
  [[nodiscard]] std::string url_with_query(std::string_view path, const QueryPairs& pairs) const;

  /// The token of a command that needs the product session. Without one it throws
  /// SocialError "social.error.accountUnavailable" when the account list holds a product
  /// account, else "social.error.signInRequired".
  boost::asio::awaitable<std::string> required_token() const;
  /// The token when there is one; the request then goes out with it, else without.
  boost::asio::awaitable<std::optional<std::string>> optional_token() const;

  /// A request with its label and token: GET twice one second apart, other methods once.
  [[nodiscard]] net::http::RequestOptions request(std::string method, std::string url,
                                                  std::string context,
                                                  const std::optional<std::string>& token) const;

  /// A read of the optional kind: GET `url` with the token when the session has one, the
  /// answer read as T.
  template <serde::Serializable T>
  boost::asio::awaitable<T> optional_read(std::string url, std::string context) const {
    const auto token = co_await optional_token();
    co_return co_await net::http::request_json<T>(
        request("GET", std::move(url), std::move(context), token));
  }

 private:
  Dependencies deps_;
};

/// The clients of the running launcher: the configured social or catalogue base and the
/// product account.
SocialClient launcher_social_client();
SocialClient launcher_catalog_client();

}  // namespace fernwick::social
