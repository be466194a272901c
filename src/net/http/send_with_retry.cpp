/*
 * Sends a request, repeats it when that is allowed, and turns transfer failures into
 * HttpRequestError. send_with_retry owns the options and loops: run_attempt builds a fresh
 * HttpRequest and yields an answer or an AttemptFailure, and the loop then returns, throws, or
 * logs and pauses. A status alone throws nothing here; callers judge the returned answer and use
 * status_error.
 */
#include "net/http/send_with_retry.h"

#include <variant>

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "core/log.h"
#include "net/http/body_limit.h"
#include "net/http/form_encoding.h"
#include "net/http/shared_client.h"
#include "net/http/timeout.h"
#include "util/text/utf8.h"

namespace fernwick::net::http {
namespace asio = boost::asio;

namespace {

struct AttemptFailure {
  HttpRequestError error;
  // Taken from the transfer's own report; it lets even a non-idempotent request be repeated.
  bool never_sent = false;
  /// Another attempt would meet the same answer (a body over the limit).
  bool final = false;
};

using AttemptOutcome = std::variant<RawResponse, AttemptFailure>;

// Copies from the options and leaves them whole, because a later attempt builds its request from
// them again. An EmptyBody sets no body, and SerializeFailed has been thrown before this point.
HttpRequest to_request(const RequestOptions& options) {
  HttpRequest request;
  request.method = options.method;
  request.url = append_query(options.url, options.query);
  request.headers = options.headers;
  if (options.bearer) request.headers.emplace_back("Authorization", "Bearer " + *options.bearer);
  if (const auto* json = std::get_if<JsonBody>(&options.body)) {
    request.body = RawBody{json->bytes, "application/json"};
  } else if (const auto* form = std::get_if<FormBody>(&options.body)) {
    request.body = RawBody{form_urlencode(form->pairs), "application/x-www-form-urlencoded"};
  } else if (const auto* multipart = std::get_if<MultipartForm>(&options.body)) {
    request.body = *multipart;
  }
  request.timeout = transfer_limit(options.timeout);
  request.idempotent = options.idempotent;
  request.body_limit = options.body_limit;
  return request;
}

asio::awaitable<AttemptOutcome> run_attempt(const RequestOptions& options) {
  // Without a client of its own, the request asks for the shared one at each attempt. The local
  // copy is held while the send is suspended.
  const HttpClient client = options.client ? *options.client : http_client();
  auto result = co_await client.send(to_request(options));
  if (result) co_return RawResponse{result->status, std::move(result->body)};
  TransferFailure& failure = result.error();
  switch (failure.kind) {
    case TransferFailure::Kind::Timeout:
      co_return AttemptFailure{
          HttpRequestError::timeout(options.context, options.url, options.timeout),
          failure.never_sent};
    case TransferFailure::Kind::Transport:
      co_return AttemptFailure{HttpRequestError::transport(options.context, failure.message),
                               failure.never_sent};
    case TransferFailure::Kind::Read:
    case TransferFailure::Kind::Write:
    case TransferFailure::Kind::Stalled:
    case TransferFailure::Kind::Abandoned: break;
  }
  // These kinds are not treated as unsent, so only an idempotent request may be repeated after
  // them, and not even that when the body went over the limit.
  co_return AttemptFailure{HttpRequestError::read(options.context, failure.status, failure.message),
                           false, is_body_over_limit(failure, options.body_limit)};
}

bool repeatable_status(std::uint16_t status) {
  return status == 429 || (status >= 500 && status <= 599);
}

void retry_notice(const RequestOptions& options, std::uint32_t attempt, std::uint32_t limit,
                  const HttpRequestError& error) {
  log::logger("util::http")
      .warn("retrying HTTP request url={} context={} attempt={} max={} error={}", options.url,
            options.context, attempt, limit, error.what());
}

asio::awaitable<void> pause(std::chrono::nanoseconds delay) {
  // A zero or negative delay continues at once without creating a timer.
  if (delay <= std::chrono::nanoseconds::zero()) co_return;
  asio::steady_timer timer(co_await asio::this_coro::executor);
  timer.expires_after(std::chrono::duration_cast<asio::steady_timer::duration>(delay));
  co_await timer.async_wait(asio::use_awaitable);
}

}  // namespace

HttpRequestError status_error(const std::string& context, std::uint16_t status,
                              std::string_view body, const HintFunction& hint) {
  // Both the hint and the error get the cleaned text, so invalid UTF-8 in the body reaches
  // neither.
  std::string text = util::text::utf8_lossy(body);
  if (hint) {
    if (auto explanation = hint(status, text)) {
      return HttpRequestError::status_hinted(context, status, std::move(text),
                                             std::move(*explanation));
    }
  }
  return HttpRequestError::status(context, status, std::move(text));
}

asio::awaitable<RawResponse> send_with_retry(RequestOptions options) {
  // Thrown before the loop, since no attempt could send a body that was never written.
  if (const auto* failed = std::get_if<SerializeFailed>(&options.body)) {
    throw HttpRequestError::serialize(options.context, failed->message);
  }
  const bool multipart = std::holds_alternative<MultipartForm>(options.body);
  // A max_attempts of 0 gives 1, and a multipart request with 5 still gets 1.
  const std::uint32_t limit = multipart ? 1 : std::max<std::uint32_t>(1, options.max_attempts);
  for (std::uint32_t attempt = 1;; ++attempt) {
    AttemptOutcome outcome = co_await run_attempt(options);
    std::optional<AttemptFailure> failure;
    if (auto* response = std::get_if<RawResponse>(&outcome)) {
      // An answer proves the request arrived: only an idempotent one is sent again.
      if (!repeatable_status(response->status) || attempt >= limit || !options.idempotent) {
        co_return std::move(*response);
      }
      // Reached only when another attempt is certain, so this error serves the retry notice alone.
      failure = AttemptFailure{HttpRequestError::status(options.context, response->status,
                                                        util::text::utf8_lossy(response->body))};
    } else {
      failure = std::move(std::get<AttemptFailure>(outcome));
    }
    // A POST that is not idempotent is repeated after a failure that never reached the server, but
    // not after one that may have.
    const bool may_repeat = !failure->final && (options.idempotent || failure->never_sent);
    if (attempt >= limit || !may_repeat) {
      // A first failure keeps its own kind. Later ones are wrapped with the number of attempts
      // really made, which can be below the limit: a final failure on attempt 2 of 5 reports 2.
      if (attempt == 1) throw std::move(failure->error);
      throw HttpRequestError::retries_exhausted(options.context, options.url, attempt,
                                                std::move(failure->error));
    }
    retry_notice(options, attempt, limit, failure->error);
    co_await pause(options.retry_delay);
  }
}

}  // namespace fernwick::net::http
