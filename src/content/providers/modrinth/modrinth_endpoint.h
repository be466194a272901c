#pragma once

#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "net/http/request.h"

namespace fernwick::content::providers::modrinth {

/// The public site that project pages live on.
inline constexpr std::string_view kModrinthSite = "https://modrinth.com";

/// The API root: the `modrinth_base_url` setting without its trailing "/" when set and not
/// empty, else the public API. Read at every call.
std::string modrinth_base_url();

/// The `modrinth_api_key` setting when set and not empty.
std::optional<std::string> modrinth_api_key();

/// A GET of `url` as every Modrinth request is sent: label "Modrinth API", two attempts one
/// second apart, the key as the raw "Authorization" header when there is one.
net::http::RequestOptions modrinth_request_options(std::string url);

/// The answer of a Modrinth GET read as one T; failures are HttpRequestError.
template <class T>
boost::asio::awaitable<T> modrinth_get_json(std::string url) {
  co_return co_await net::http::request_json<T>(modrinth_request_options(std::move(url)));
}

}  // namespace fernwick::content::providers::modrinth
