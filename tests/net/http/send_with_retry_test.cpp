/*
 * Checks when a request is sent again, what comes back at the end and how the options turn into a
 * request on the wire. Scripted answers on a fake server, or a port that refuses connections,
 * bring about each failure, and the server's request count shows how many attempts really arrived.
 * An HTTP status that is still bad after the last attempt comes back as an answer, whereas a
 * connection failure or timeout is thrown. Turning a bad status into an exception is left to front
 * ends such as request_text.
 */
#include "net/http/send_with_retry.h"

#include <gtest/gtest.h>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "core/log.h"
#include "net/http/request.h"
#include "net/http/shared_client.h"
#include "support/fake_http_server.h"
#include "support/log_capture.h"
#include "support/run_async.h"

namespace fernwick::net::http {
namespace {

using namespace std::chrono_literals;
using test::FakeHttpServer;
using test::FakeResponse;
using test::LogCapture;
using test::run_async;
using Kind = HttpRequestError::Kind;

// The short delay keeps repeated attempts quick, and the defaults allow one repeat. Tests that
// depend on timing override the timeout or delay themselves.
RequestOptions options(std::string method, std::string url, std::uint32_t attempts = 2) {
  RequestOptions made = new_request_options(std::move(method), std::move(url));
  made.context = "Modrinth API";
  made.max_attempts = attempts;
  made.retry_delay = 10ms;
  made.timeout = 5s;
  return made;
}

// For calls expected to throw. An answer with a bad status does not count as a failure here, since
// send_with_retry returns it, so such a case ends in the logic_error.
HttpRequestError failure_of(RequestOptions request) {
  try {
    run_async(send_with_retry(std::move(request)));
  } catch (const HttpRequestError& error) {
    return error;
  }
  throw std::logic_error("the request did not fail");
}

// Connecting to this port fails, so the request never reaches a server.
std::string refused_url() {
  return "http://127.0.0.1:" + std::to_string(test::refused_port()) + "/v2/search";
}

TEST(SendWithRetry, RepeatsA5xxAnswerAndReturnsTheNextAnswer) {
  FakeHttpServer server;
  // Replies queued on a route are handed out in order, one for each request: the first attempt
  // gets the 500 and the second the 200.
  server.on("GET", "/ok")
      .reply(FakeResponse::text(500, "boom"))
      .reply(FakeResponse::text(200, "fine"));
  server.on("GET", "/missing")
      .reply(FakeResponse::text(500, "boom"))
      .reply(FakeResponse::text(404, "  gone\n"));
  LogCapture log;

  auto answer = run_async(send_with_retry(options("GET", server.url("/ok"))));
  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(answer.body, "fine");
  EXPECT_EQ(server.count("/ok"), 2u);
  auto records = log.records();
  // Two attempts leave one record, because the warning belongs to the repeat, not to the attempt.
  // It gives the number of the attempt that failed, here 1 of 2.
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].level, "warning");
  EXPECT_EQ(records[0].text, "retrying HTTP request url=" + server.url("/ok") +
                                 " context=Modrinth API attempt=1 max=2 error=Modrinth API failed: "
                                 "HTTP 500 Internal Server Error — boom");

  // After the 500 is repeated, the 404 of the second attempt is the final answer, and request_text
  // reports that one, not the earlier 500.
  try {
    run_async(request_text(options("GET", server.url("/missing"))));
    FAIL() << "404 must fail";
  } catch (const HttpRequestError& error) {
    EXPECT_EQ(error.kind(), Kind::Status);
    EXPECT_STREQ(error.what(), "Modrinth API failed: HTTP 404 Not Found — gone");
  }
}

TEST(SendWithRetry, AnswersTheLastRepeatableStatusItself) {
  FakeHttpServer server;
  // A single queued reply keeps being served, so all three attempts see the same status.
  server.on("GET", "/busy").reply(FakeResponse::text(503, "busy"));
  server.on("GET", "/limited").reply(FakeResponse::text(429, "slow down"));
  for (const char* path : {"/busy", "/limited"}) {
    // With three attempts allowed, the server must see exactly three requests, and the third
    // answer is returned rather than thrown.
    auto answer = run_async(send_with_retry(options("GET", server.url(path), 3)));
    EXPECT_NE(answer.status, 200);
    EXPECT_EQ(server.count(path), 3u) << path;
  }
  try {
    run_async(request_text(options("GET", server.url("/busy"))));
    FAIL();
  } catch (const HttpRequestError& error) {
    EXPECT_EQ(error.kind(), Kind::Status);  // not RetriesExhausted
    EXPECT_EQ(error.status(), 503);
  }
}

TEST(SendWithRetry, GivesUpAfterTheLastConnectionFailure) {
  LogCapture log;
  const std::string url = refused_url();
  auto error = failure_of(options("GET", url));

  // Once a repeat has taken place, the final failure is wrapped: the outer error carries the
  // number of attempts and the whole text, and last() the error of the final attempt.
  EXPECT_EQ(error.kind(), Kind::RetriesExhausted);
  EXPECT_EQ(error.attempts(), 2u);
  ASSERT_NE(error.last(), nullptr);
  EXPECT_EQ(error.last()->kind(), Kind::Transport);
  EXPECT_TRUE(std::string(error.what())
                  .starts_with("Modrinth API: request to " + url +
                               " failed after 2 attempts: Modrinth API: request failed: "));
  EXPECT_EQ(log.records().size(), 1u);

  // With one attempt there was no repeat, so the transport error comes out unwrapped.
  auto single = failure_of(options("GET", refused_url(), 1));
  EXPECT_EQ(single.kind(), Kind::Transport);
  auto zero = failure_of(options("GET", refused_url(), 0));  // counts as one attempt
  EXPECT_EQ(zero.kind(), Kind::Transport);
}

TEST(SendWithRetry, TimesOutEachAttemptOnItsOwn) {
  FakeHttpServer server;
  server.on("GET", "/slow")
      .reply(FakeResponse::text(200, "late").after(3s))
      .reply(FakeResponse::text(200, "ok").after(100ms));
  auto request = options("GET", server.url("/slow"));
  // The first reply takes 3s and is cut off at 600ms; the second needs 100ms. Were the limit
  // shared between attempts, nothing would be left for the second one.
  request.timeout = 600ms;
  request.with_query({{"q", "a b&c"}});

  auto answer = run_async(send_with_retry(request));
  EXPECT_EQ(answer.body, "ok");
  // Index 1 is the repeated request, so the added pairs must survive into it. The space becomes
  // "+" and the "&" inside the value becomes %26, which keeps it from starting a new pair.
  EXPECT_EQ(server.requests("/slow").at(1).query, "q=a+b%26c");

  server.on("GET", "/slow").reply(FakeResponse::text(200, "late").after(3s));
  request.max_attempts = 1;
  auto error = failure_of(request);
  EXPECT_EQ(error.kind(), Kind::Timeout);
  // The URL as the caller gave it, without the added pairs.
  EXPECT_STREQ(
      error.what(),
      ("Modrinth API: request to " + server.url("/slow") + " timed out after 600ms").c_str());
}

// A multipart body rules out a repeat, whatever the method, the idempotent flag or the attempts
// allowed.
TEST(SendWithRetry, SendsAMultipartBodyOnce) {
  FakeHttpServer server;
  server.on("POST", "/upload").reply(FakeResponse::text(500, "no"));
  MultipartForm form;
  form.text("a", "b");

  auto request = options("POST", server.url("/upload"), 2);
  request.idempotent = true;  // even then
  auto answer = run_async(send_with_retry(request.with_multipart_body(form)));
  EXPECT_EQ(answer.status, 500);
  EXPECT_EQ(server.count("/upload"), 1u);

  auto refused = options("POST", refused_url(), 2);
  auto error = failure_of(refused.with_multipart_body(form));
  // A refused connection would be repeated for another POST and end as RetriesExhausted. The plain
  // Transport kind shows that one attempt was made.
  EXPECT_EQ(error.kind(), Kind::Transport);
}

// Once a POST or PATCH may have reached the server, repeating it could carry out its effect twice.
// Each route therefore queues a second reply that a wrong repeat would pick up, giving a 200 and a
// count of 2.
TEST(SendWithRetry, RepeatsANonIdempotentRequestOnlyWhenItNeverLeft) {
  FakeHttpServer server;
  server.on("POST", "/503")
      .reply(FakeResponse::text(503, "busy"))
      .reply(FakeResponse::text(200, "second"));
  server.on("POST", "/drop").reply(FakeResponse::drop()).reply(FakeResponse::text(200, "second"));
  server.on("POST", "/slow")
      .reply(FakeResponse::text(200, "late").after(3s))
      .reply(FakeResponse::text(200, "second"));
  // The body breaks off after 3 of its 10 bytes, when the status has already arrived, so the
  // failure is Read and not Transport.
  server.on("PATCH", "/cut")
      .reply(FakeResponse::text(200, "0123456789").cut_after(3))
      .reply(FakeResponse::text(200, "second"));
  struct Case {
    std::string method;
    std::string path;
    std::optional<Kind> error;  // none: the first answer comes back
  };
  const Case cases[] = {
      {"POST", "/503", std::nullopt},
      {"POST", "/drop", Kind::Transport},
      {"POST", "/slow", Kind::Timeout},
      {"PATCH", "/cut", Kind::Read},
  };
  for (const auto& c : cases) {
    auto request = options(c.method, server.url(c.path));
    // Well below the 3s of the slow route, so that case ends in a timeout.
    request.timeout = 500ms;
    request.with_json_text("{}");
    if (c.error) {
      EXPECT_EQ(failure_of(request).kind(), *c.error) << c.path;
    } else {
      EXPECT_EQ(run_async(send_with_retry(request)).status, 503) << c.path;
    }
    EXPECT_EQ(server.count(c.path), 1u) << c.path;
  }
  // A connection that was never made proves the request never left: it is repeated.
  EXPECT_EQ(failure_of(options("POST", refused_url())).kind(), Kind::RetriesExhausted);
  // A caller may declare a reading POST idempotent.
  auto lookup = options("POST", server.url("/503"));
  lookup.idempotent = true;
  server.on("POST", "/503")
      .reply(FakeResponse::text(503, "busy"))
      .reply(FakeResponse::text(200, "second"));
  EXPECT_EQ(run_async(send_with_retry(lookup)).body, "second");
}

TEST(SendWithRetry, FailsAnUnwritableBodyWithoutSending) {
  FakeHttpServer server;
  auto request = options("POST", server.url("/x"));
  // Stands for a body that failed to serialize earlier. The options carry the failure along, and
  // it surfaces when the request is sent.
  request.body = SerializeFailed{"key must be a string"};
  auto error = failure_of(request);
  EXPECT_EQ(error.kind(), Kind::Serialize);
  EXPECT_STREQ(error.what(),
               "Modrinth API: failed to serialize request body: key must be a string");
  // Without a path the count covers every route, so no request of any kind went out.
  EXPECT_EQ(server.count(), 0u);
}

TEST(SendWithRetry, BuildsTheRequestFromItsOptions) {
  FakeHttpServer server;
  server.on("*", "/r").reply(FakeResponse::status_only(200));
  auto json = options("POST", server.url("/r?fixed=1"));
  // The second bearer token replaces the first instead of adding another Authorization header. The
  // URL already has a query, so the new pair is joined with "&", and "é" is written as its UTF-8
  // bytes, %C3%A9.
  json.with_header("X-A", "1")
      .with_header("X-B", "2")
      .with_bearer("old")
      .with_bearer("tok")
      .with_query({{"n", "é"}});
  json.with_json_text(R"({"k":1})");
  run_async(send_with_retry(json));
  auto form = options("PUT", server.url("/r"));
  // Keys and values are percent-encoded: ":" becomes %3A and "/" becomes %2F, while "_" and "."
  // stay as they are.
  form.with_form_body(
      {{"grant_type", "authorization_code"}, {"redirect_uri", "http://127.0.0.1/cb"}});
  run_async(send_with_retry(form));

  auto seen = server.requests("/r");
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].target, "/r?fixed=1&n=%C3%A9");
  EXPECT_EQ(seen[0].header("Authorization"), "Bearer tok");
  EXPECT_EQ(seen[0].header("Content-Type"), "application/json");
  EXPECT_EQ(seen[0].body, R"({"k":1})");
  std::vector<std::string> order;
  for (const auto& [name, value] : seen[0].headers) {
    // Keeps the headers set through the options and skips those the client adds itself. The full
    // comparison below also catches a duplicate Authorization.
    if (name == "X-A" || name == "X-B" || name == "Authorization" || name == "Content-Type")
      order.push_back(name);
  }
  EXPECT_EQ(order, (std::vector<std::string>{"X-A", "X-B", "Authorization", "Content-Type"}));
  EXPECT_EQ(seen[1].method, "PUT");
  EXPECT_EQ(seen[1].header("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(seen[1].body, "grant_type=authorization_code&redirect_uri=http%3A%2F%2F127.0.0.1%2Fcb");
}

TEST(SendWithRetry, CancellingTheCallEndsThePause) {
  using namespace boost::asio::experimental::awaitable_operators;
  FakeHttpServer server;
  server.on("GET", "/busy").reply(FakeResponse::text(503, "busy"));
  auto request = options("GET", server.url("/busy"), 5);
  // Far longer than the test should last, so the call is still pausing when the 300ms timer fires.
  request.retry_delay = 60s;

  auto race = [&]() -> boost::asio::awaitable<std::size_t> {
    boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor, 300ms);
    // The operator cancels the side that loses and waits for it to end. A pause that ignored
    // cancellation would hold the test for the full minute.
    auto winner =
        co_await (send_with_retry(request) || timer.async_wait(boost::asio::use_awaitable));
    co_return winner.index();
  };
  // Index 1 is the timer; the count below shows that cancelling did not set off a second attempt.
  EXPECT_EQ(run_async(race()), 1u);
  EXPECT_EQ(server.count("/busy"), 1u);
}

TEST(SendWithRetry, SendsThroughTheGivenClientOrElseTheSharedOne) {
  FakeHttpServer server;
  server.on("GET", "/old").reply(FakeResponse::status_only(302).with_header("Location", "/new"));
  server.on("GET", "/new").reply(FakeResponse::text(200, "moved here"));

  // This client does not follow redirects, so the 302 itself is the answer and /new is never asked
  // for.
  const auto own = run_async(send_with_retry(
      options("GET", server.url("/old")).with_client(HttpClient({.follow_redirects = false}))));
  EXPECT_EQ(own.status, 302);
  EXPECT_EQ(server.count("/new"), 0u);

  const auto shared = run_async(send_with_retry(options("GET", server.url("/old"))));
  EXPECT_EQ(shared.status, 200);
  EXPECT_EQ(shared.body, "moved here");
  EXPECT_EQ(server.count("/new"), 1u);
}

}  // namespace
}  // namespace fernwick::net::http
