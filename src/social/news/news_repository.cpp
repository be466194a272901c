/*
 * One page of news is fetched by a single GET, checked, parsed and reshaped. fetch_news builds the
 * URL from the query, sends it, refuses a failed transfer or a status outside 200-299, and only
 * then hands the body to parse_answer and the result to news_page. The helpers above it serve the
 * log: they escape user text and cut bodies to a short head, so a log entry stays on one line of
 * moderate length.
 */
#include "social/news/news_repository.h"

#include <fmt/format.h>

#include "core/log.h"
#include "net/http/http_error.h"
#include "net/http/status_text.h"
#include "serde/error.h"
#include "serde/json.h"
#include "social/news/news_items.h"
#include "social/social_error.h"
#include "util/text/utf8.h"

namespace fernwick::social::news {
namespace {

namespace asio = boost::asio;
using net::http::TransferFailure;

auto& repository_log() { return log::logger("api::news_repository"); }

// Counted in bytes, not characters, so the cut can fall inside a UTF-8 sequence; body_head repairs
// that with utf8_lossy.
constexpr std::size_t kBodyHeadBytes = 400;

// A text as a quoted literal for the log: quotes, backslashes and control characters escaped.
std::string debug_quoted(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
          out += fmt::format("\\u{{{:x}}}", static_cast<unsigned>(static_cast<unsigned char>(c)));
        } else {
          out.push_back(c);
        }
    }
  }
  return out + "\"";
}

std::string debug_list(const std::vector<std::string>& texts) {
  std::string out = "[";
  for (const std::string& text : texts) {
    // Longer than the opening bracket means an element is already there. Even an empty text adds
    // its two quotes, so the test holds for it too: "" and "a" give ["", "a"].
    if (out.size() > 1) out += ", ";
    out += debug_quoted(text);
  }
  return out + "]";
}

std::string body_head(std::string_view body) {
  // substr clamps the count, so a body of 120 bytes is taken whole and an empty one gives an empty
  // head.
  return util::text::utf8_lossy(body.substr(0, kBodyHeadBytes));
}

StrapiResponse parse_answer(const std::string& body) {
  try {
    return serde::from_json<StrapiResponse>(body);
  } catch (const serde::Error& failure) {
    // The head is logged here because the exception carries only the reader's text and the body is
    // gone for the caller.
    repository_log().error("[news] parse failed: {} | head: {}", failure.what(), body_head(body));
    throw SocialError(failure.what());
  }
}

}  // namespace

// Query and client are taken by value, so the coroutine frame owns them while it is suspended in
// send.
asio::awaitable<NewsPage> fetch_news(NewsQuery query, net::http::HttpClient client,
                                     std::chrono::milliseconds time_limit) {
  repository_log().info("[news] params page={} page_size={} locale={} search={} categories={}",
                        query.page, query.page_size, query.locale, debug_quoted(query.search),
                        debug_list(query.categories));
  net::http::HttpRequest request{.url = news_url(query), .timeout = time_limit};
  repository_log().info("[news] GET {}", request.url);
  const net::http::TransferResult result = co_await client.send(std::move(request));
  if (!result) {
    // A Read failure is passed on to the caller without an error entry from this function.
    if (result.error().kind != TransferFailure::Kind::Read)
      repository_log().error("[news] request failed: {}", result.error().message);
    throw SocialError(result.error().message);
  }
  repository_log().info("[news] status={} bytes={}", net::http::status_text(result->status),
                        result->body.size());
  if (result->status < 200 || result->status > 299) {
    // The error takes the whole body, not just the head, made valid UTF-8 first.
    auto failure = net::http::HttpRequestError::status("news", result->status,
                                                       util::text::utf8_lossy(result->body));
    repository_log().error("[news] request failed: {}", failure.what());
    throw failure;
  }
  StrapiResponse answer = parse_answer(result->body);
  // The item count and the empty check must come before the move into news_page below.
  repository_log().info("[news] parsed {} item(s)", answer.data.size());
  if (answer.data.empty())
    repository_log().warn("[news] empty data; body head: {}", body_head(result->body));
  co_return news_page(std::move(answer));
}

}  // namespace fernwick::social::news
