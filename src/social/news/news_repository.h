#pragma once

#include <chrono>

#include <boost/asio/awaitable.hpp>

#include "net/http/http_client.h"
#include "social/news/news_query.h"
#include "social/news/news_records.h"

namespace fernwick::social::news {

/// One page of news from the news server: a single GET without retry or token, its answer read
/// into the server's records and reshaped for the page. Logs each step under
/// "api::news_repository" ("[news] ..."). Fails (SocialError or HttpRequestError) with the
/// client's text when no answer arrives or its body cannot be read, with the status error
/// ("news failed: HTTP {} — {}") for an answer outside 200-299, and with the JSON reader's
/// text for a body that is not the server's record (`data` null included). An answer without
/// `data` is a page without items.
boost::asio::awaitable<NewsPage> fetch_news(NewsQuery query, net::http::HttpClient client,
                                            std::chrono::milliseconds time_limit);

}  // namespace fernwick::social::news
