/*
 * Drives HttpClient over loopback sockets. The tests register canned answers on a FakeHttpServer,
 * run a request to completion with run_async, then check both ends: the result handed to the
 * caller and the requests the server recorded. Failures are compared by kind, status, never_sent
 * and exact message. Two ResponseSink classes take the response themselves, one to end a transfer
 * at its head and one to pause it from another thread. The HttpClientProxy fixture adds a fake
 * proxy and two servers with different bodies, so the body shows which way a request went.
 */
#include "net/http/http_client.h"

#include <thread>

#include <gtest/gtest.h>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "core/log.h"
#include "support/fake_http_server.h"
#include "support/fake_proxy.h"
#include "support/log_capture.h"
#include "support/run_async.h"

namespace fernwick::net::http {
namespace {

using namespace std::chrono_literals;
using test::FakeHttpServer;
using test::FakeProxy;
using test::FakeResponse;
using test::run_async;
using TransferKind = TransferFailure::Kind;

// Blocks until the transfer is over. A temporary HttpClient() passed here lives to the end of the
// caller's full expression, so it outlasts the coroutine that refers to it.
TransferResult send(const HttpClient& client, HttpRequest request) {
  return run_async(client.send(std::move(request)));
}

// The 20s bound ends a hung transfer, yet leaves far more time than a loopback answer needs.
HttpRequest get(std::string url) { return HttpRequest{.url = std::move(url), .timeout = 20s}; }

TEST(HttpClient, SendsMethodHeadersAndBodyAndReturnsTheAnswer) {
  FakeHttpServer server;
  server.on("PUT", "/item")
      .reply(FakeResponse::json(R"({"id":7})", 201).with_header("X-Reply", "yes"));
  HttpClient client;

  auto result = send(client, {.method = "PUT",
                              .url = server.url("/item?a=1"),
                              .headers = {{"X-One", "1"}, {"X-Empty", ""}},
                              .body = RawBody{"payload", "text/plain"},
                              .timeout = 20s});

  ASSERT_TRUE(result) << result.error().message;
  EXPECT_EQ(result->status, 201);
  EXPECT_EQ(result->body, R"({"id":7})");
  // The server sent `X-Reply`; the lower-case lookup shows that header names are matched without
  // regard to case.
  EXPECT_EQ(find_header(result->headers, "x-reply"), "yes");
  // Requests are filed under the path alone: the query is missing from this key but present in the
  // recorded target.
  auto seen = server.requests("/item").at(0);
  EXPECT_EQ(seen.method, "PUT");
  EXPECT_EQ(seen.target, "/item?a=1");
  EXPECT_EQ(seen.header("X-One"), "1");
  // The header must arrive, only with nothing in it. Had it been dropped, the lookup would be
  // nullopt and differ from "".
  EXPECT_EQ(seen.header("X-Empty"), "");
  EXPECT_EQ(seen.header("Content-Type"), "text/plain");
  EXPECT_EQ(seen.body, "payload");
  // The client adds neither header on its own. An Expect header would ask the server for an
  // interim answer before the body is sent.
  EXPECT_FALSE(seen.header("Expect").has_value());
  EXPECT_FALSE(seen.header("User-Agent").has_value());
}

TEST(HttpClient, PostWithoutBodySendsNoInventedContentType) {
  FakeHttpServer server;
  server.on("POST", "/p").reply(FakeResponse::status_only(204));
  auto result = send(HttpClient(), {.method = "POST", .url = server.url("/p"), .timeout = 20s});
  ASSERT_TRUE(result);
  auto seen = server.requests("/p").at(0);
  // A POST without a body still states its length as 0, so the server knows that nothing follows
  // the head.
  EXPECT_EQ(seen.header("Content-Length"), "0");
  EXPECT_FALSE(seen.header("Content-Type").has_value());
}

TEST(HttpClient, SendsMultipartForms) {
  FakeHttpServer server;
  server.on("POST", "/upload").reply(FakeResponse::status_only(200));
  MultipartForm form;
  form.text("name", "steve").bytes("file", "PNGDATA", "skin.png", "image/png");

  ASSERT_TRUE(send(HttpClient(),
                   {.method = "POST", .url = server.url("/upload"), .body = form, .timeout = 20s}));
  auto seen = server.requests("/upload").at(0);
  // The boundary itself is picked by the client, so only the text before it can be compared.
  EXPECT_TRUE(seen.header("Content-Type")->starts_with("multipart/form-data; boundary="));
  // An empty line ends the headers of a part. Finding the value straight after it shows that a
  // text part carries no Content-Type of its own, unlike the file part below.
  EXPECT_NE(seen.body.find("name=\"name\"\r\n\r\nsteve"), std::string::npos);
  EXPECT_NE(seen.body.find("filename=\"skin.png\"\r\nContent-Type: image/png\r\n\r\nPNGDATA"),
            std::string::npos);

  // File parts are read from disk; a file that cannot be read fails the request before sending.
  MultipartForm from_disk;
  from_disk.file("log", FERNWICK_TEST_DATA "/data/abc.txt");
  ASSERT_TRUE(
      send(HttpClient(),
           {.method = "POST", .url = server.url("/upload"), .body = from_disk, .timeout = 20s}));
  // This is the second upload the server saw, hence index 1. The part is named after the last
  // component of the path, `abc.txt`, not the whole path.
  EXPECT_NE(server.requests("/upload").at(1).body.find("name=\"log\"; filename=\"abc.txt\"\r\n"),
            std::string::npos);
  const std::string missing = FERNWICK_TEST_DATA "/data/missing.txt";
  MultipartForm unreadable;
  // The readable text part comes first, so a client that sent parts as it went would already have
  // reached the server before it met the missing file.
  unreadable.text("name", "steve").file("log", missing);
  auto failed =
      send(HttpClient(),
           {.method = "POST", .url = server.url("/upload"), .body = unreadable, .timeout = 20s});
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message, "cannot read `" + missing + "` for the form");
  EXPECT_TRUE(failed.error().never_sent);
  // Still the two good uploads; the failed one left no trace on the server.
  EXPECT_EQ(server.count("/upload"), 2u);
}

TEST(HttpClient, ReusesItsConnections) {
  FakeHttpServer server;
  server.on("GET", "/r").reply(FakeResponse::text(200, "x"));
  HttpClient client;
  // A copy shares the connections of the client it was made from. Were they separate, the
  // alternating loop below would open two.
  HttpClient copy = client;
  // Each send finishes before the next starts, so the one connection is idle again every time:
  // passes 0, 2 and 4 use the client, 1 and 3 the copy.
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(send(i % 2 ? copy : client, get(server.url("/r"))));
  EXPECT_EQ(server.count("/r"), 5u);
  EXPECT_EQ(server.connections(), 1u);
}

TEST(HttpClient, FollowsRedirectsUnlessToldNot) {
  FakeHttpServer server;
  server.on("GET", "/old").reply(FakeResponse::status_only(302).with_header("Location", "/new"));
  server.on("GET", "/new").reply(FakeResponse::text(200, "moved here"));
  server.on("GET", "/loop").reply(FakeResponse::status_only(302).with_header("Location", "/loop"));

  auto followed = send(HttpClient(), get(server.url("/old")));
  ASSERT_TRUE(followed);
  EXPECT_EQ(followed->status, 200);
  EXPECT_EQ(followed->body, "moved here");

  // With following switched off, a 302 is an ordinary answer: the call succeeds and the caller
  // reads Location for itself.
  auto unchanged = send(HttpClient({.follow_redirects = false}), get(server.url("/old")));
  ASSERT_TRUE(unchanged);
  EXPECT_EQ(unchanged->status, 302);
  EXPECT_EQ(find_header(unchanged->headers, "Location"), "/new");

  auto looped = send(HttpClient(), get(server.url("/loop")));
  ASSERT_FALSE(looped);
  // Running out of redirects counts as a transport failure, although the server answered every
  // request. The message names the URL.
  EXPECT_EQ(looped.error().kind, TransferKind::Transport);
  EXPECT_EQ(looped.error().message,
            "error following redirect for url (" + server.url("/loop") + ")");
  EXPECT_EQ(server.count("/loop"), 11u);  // the first request and ten redirects
}

TEST(HttpClient, ClassifiesFailures) {
  FakeHttpServer server;
  server.on("GET", "/drop").reply(FakeResponse::drop());
  server.on("GET", "/cut").reply(FakeResponse::text(200, std::string(1000, 'x')).cut_after(100));
  // Announces 1000 bytes but closes after 100, which breaks the transfer after the head. The two
  // slow answers below wait 3s, ten times the 300ms timeout used in the loop.
  server.on("GET", "/slow-head").reply(FakeResponse::text(200, "late").after(3s));
  server.on("GET", "/slow-body")
      .reply(FakeResponse::text(200, std::string(100, 'y')).stall_after(10, 3s));
  const std::string refused = "http://127.0.0.1:" + std::to_string(test::refused_port()) + "/";

  struct Case {
    std::string url;
    TransferKind kind;
    // 0 when the failure came before any response head, otherwise the status already received: a
    // body cut short after a 200 reports 200.
    std::uint16_t status;
    // True only where no request can have reached a server: a refused connection or a URL turned
    // down beforehand. A connection dropped without an answer is false, since the server may have
    // acted on the request.
    bool never_sent;
    std::string message;  // "{}" stands for the URL
  };
  const Case cases[] = {
      {server.url("/drop"), TransferKind::Transport, 0, false,
       "error sending request for url ({})"},
      {server.url("/cut"), TransferKind::Read, 200, false,
       "request or response body error for url ({})"},
      {server.url("/slow-head"), TransferKind::Timeout, 0, false,
       "error sending request for url ({})"},
      {server.url("/slow-body"), TransferKind::Timeout, 200, false,
       "request or response body error for url ({})"},
      {refused, TransferKind::Transport, 0, true, "error sending request for url ({})"},
      {"not a url", TransferKind::Transport, 0, true, "builder error"},
      {"ftp://127.0.0.1/x", TransferKind::Transport, 0, true, "builder error"},
  };
  // One client serves all the cases, so each failure must also leave it usable for the next.
  HttpClient client;
  test::LogCapture log;
  // The detail is logged at debug level, so the logger has to let that level through for the
  // capture to see it. The level belongs to the logger and outlasts this test, hence the reset at
  // the end.
  log::logger("util::http").set_level(spdlog::level::debug);
  for (const auto& c : cases) {
    auto result = send(client, {.url = c.url, .timeout = 300ms});
    ASSERT_FALSE(result) << c.url;
    EXPECT_EQ(result.error().kind, c.kind) << c.url << ": " << result.error().message;
    EXPECT_EQ(result.error().status, c.status) << c.url;
    EXPECT_EQ(result.error().never_sent, c.never_sent) << c.url;
    std::string expected = c.message;
    // `builder error` has no placeholder and is compared as it stands.
    if (const auto at = expected.find("{}"); at != std::string::npos)
      expected.replace(at, 2, c.url);
    EXPECT_EQ(result.error().message, expected);
    // The transfer library's own text is for the log only, at debug level.
    EXPECT_FALSE(result.error().detail.empty()) << c.url;
  }
  bool logged_detail = false;
  for (const auto& record : log.records()) {
    // This is the text for the refused port. It has to turn up at least once, and only in debug
    // records.
    if (record.text.find("Couldn't connect") != std::string::npos) {
      logged_detail = true;
      EXPECT_EQ(record.level, "debug");
    }
  }
  EXPECT_TRUE(logged_detail);
  log::logger("util::http").set_level(spdlog::level::info);
}

TEST(HttpClient, RefusesHeadersAndMethodsThatWouldInjectLines) {
  FakeHttpServer server;
  // Matches any method and path, so a request that did get out would be answered with 200 and
  // counted.
  server.on("*", "/*").reply(FakeResponse::status_only(200));
  // The first value would end its line and start a second header, the second name holds a space,
  // and the method brings a whole request line with it.
  const HttpRequest cases[] = {
      {.url = server.url("/"), .headers = {{"X-A", "1\r\nX-Injected: 1"}}},
      {.url = server.url("/"), .headers = {{"Bad Name", "1"}}},
      {.method = "GET /x HTTP/1.1\r\n", .url = server.url("/")},
  };
  for (const auto& request : cases) {
    auto result = send(HttpClient(), request);
    ASSERT_FALSE(result);
    EXPECT_TRUE(result.error().never_sent);
  }
  EXPECT_EQ(server.count(), 0u);
}

TEST(HttpClient, CapsBodiesReadIntoMemory) {
  FakeHttpServer server;
  // One byte over the limit is announced but only five are sent. The expected message can come
  // only from refusing on the announced length; reading on would end in a broken transfer instead.
  server.on("GET", "/announced")
      .reply(FakeResponse::text(200, "short")
                 .with_header("Content-Length", std::to_string(kMemoryBodyLimit + 1))
                 .cut_after(5));
  // A chunked answer announces no length, so here the limit has to be enforced by counting the
  // bytes as they arrive.
  server.on("GET", "/chunked")
      .reply(FakeResponse::text(200, std::string(kMemoryBodyLimit + 1, 'z')).chunked(1 << 20));
  // The limit is inclusive: a body of exactly this size is still delivered whole.
  server.on("GET", "/at-limit").reply(FakeResponse::text(200, std::string(kMemoryBodyLimit, 'z')));

  for (const char* path : {"/announced", "/chunked"}) {
    auto result = send(HttpClient(), get(server.url(path)));
    ASSERT_FALSE(result) << path;
    EXPECT_EQ(result.error().kind, TransferKind::Read) << path;
    EXPECT_EQ(result.error().status, 200) << path;
    EXPECT_EQ(result.error().message, "response body exceeds the 64 MiB limit") << path;
  }
  auto whole = send(HttpClient(), get(server.url("/at-limit")));
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->body.size(), kMemoryBodyLimit);
}

TEST(HttpClient, ARequestsOwnBodyLimitStopsAnEndlessOrAnnouncedLongerBody) {
  FakeHttpServer server;
  // This body has no end, so the request comes back early only if the client stops reading once it
  // is past the limit.
  server.on("GET", "/endless").reply(FakeResponse::endless_body(std::string(1000, 'e')));
  server.on("GET", "/announced")
      .reply(FakeResponse::text(200, std::string(4097, 'a')).cut_after(10));
  server.on("GET", "/at-limit").reply(FakeResponse::text(200, std::string(4096, 'z')));
  for (const char* path : {"/endless", "/announced"}) {
    HttpRequest request = get(server.url(path));
    // Replaces the 64 MiB default for this request, and the message follows it: 4096 bytes read as
    // `4 KiB`. The announced 4097 bytes are one too many.
    request.body_limit = 4096;
    auto result = send(HttpClient(), request);
    ASSERT_FALSE(result) << path;
    EXPECT_EQ(result.error().kind, TransferKind::Read) << path;
    EXPECT_EQ(result.error().message, "response body exceeds the 4 KiB limit") << path;
  }
  HttpRequest request = get(server.url("/at-limit"));
  request.body_limit = 4096;
  auto whole = send(HttpClient(), request);
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->body.size(), 4096u);
}

// Stops at the head, as a status check does.
class HeadOnly final : public ResponseSink {
 public:
  bool on_head(const ResponseHead& head) override {
    length = head.content_length;
    // Returning false ends the transfer here, before any of the body is handed over.
    return false;
  }
  std::optional<TransferFailure> on_body(std::string_view) override {
    ++bodies;
    return std::nullopt;
  }
  // Empty when the head states no length.
  std::optional<std::uint64_t> length;
  int bodies = 0;
};

TEST(HttpClient, SinkMayEndTheTransferAtTheHead) {
  FakeHttpServer server;
  server.on("GET", "/big").reply(FakeResponse::text(407, std::string(1 << 20, 'q')));
  auto sink = std::make_shared<HeadOnly>();
  // The test keeps its own reference to the sink, so the fields can be read after the transfer has
  // let go of it.
  auto result = run_async(HttpClient().send(get(server.url("/big")), sink));
  // Stopping at the sink's wish is a success, not a failure: the status is there and the body is
  // empty.
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 407);
  EXPECT_TRUE(result->body.empty());
  EXPECT_EQ(sink->length, 1u << 20);
  EXPECT_EQ(sink->bodies, 0);
}

// Refuses every fourth piece until resumed from another thread (the first time after a long
// while), as a sink whose workers fall behind does; keeps what it takes.
class Pausing final : public ResponseSink {
 public:
  bool on_head(const ResponseHead&) override { return true; }
  bool ready_for_body() override {
    // Offers 4, 8, 12 and so on are refused. A refused piece must be offered again after resume,
    // or it would be missing from the collected body.
    if (++asked % 4 != 0) return true;
    // The first pause, 400ms, is longer than the 150ms stall limit the test sets; the later ones
    // only need to hand over to another thread.
    const auto pause = ++pauses == 1 ? 400ms : 5ms;
    // The thread owns copies of the callback and the pause and does not touch the sink, so it
    // needs no lock and may outlive it.
    std::thread([resume = resume_, pause] {
      std::this_thread::sleep_for(pause);
      resume();
    }).detach();
    return false;
  }
  // Has to be called before the first refusal: the thread calls what is stored here, and an empty
  // std::function would throw.
  void on_resumable(std::function<void()> resume) override { resume_ = std::move(resume); }
  std::optional<TransferFailure> on_body(std::string_view bytes) override {
    body.append(bytes);
    return std::nullopt;
  }
  std::string body;
  int asked = 0;
  int pauses = 0;

 private:
  std::function<void()> resume_;
};

TEST(HttpClient, ASinkMayPauseTheTransferAndResumeItFromAnotherThread) {
  FakeHttpServer server;
  std::string body(3u << 20, '\0');
  // The pattern repeats every 251 bytes (0, 31, 62, ... 248, 28, ...), a prime that fits no
  // power-of-two buffer, so lost, doubled or swapped pieces change the result.
  for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 31 % 251);
  server.on("GET", "/long").reply(FakeResponse::text(200, body));
  auto sink = std::make_shared<Pausing>();
  HttpRequest request = get(server.url("/long"));
  request.stall_limit = 150ms;  // a pause of the sink's own is no stall of the server
  auto result = run_async(HttpClient().send(request, sink));
  ASSERT_TRUE(result) << result.error().message;
  EXPECT_GT(sink->pauses, 3);
  // Compared with == inside EXPECT_TRUE so that a mismatch does not print two 3 MiB strings.
  EXPECT_TRUE(sink->body == body);
}

TEST(HttpClient, CancellingTheAwaitEndsTheTransfer) {
  using namespace boost::asio::experimental::awaitable_operators;
  FakeHttpServer server;
  server.on("GET", "/never").reply(FakeResponse::text(200, "late").after(30s));
  server.on("GET", "/quick").reply(FakeResponse::text(200, "quick"));
  HttpClient client;

  // The coroutine reads its captures through this closure, so the closure is kept in a named
  // variable that outlives the run.
  auto race = [&]() -> boost::asio::awaitable<bool> {
    boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor, 50ms);
    // The operator cancels the loser and waits for it to finish before it returns. The transfer
    // must therefore react to the cancellation, or the wait would drag on long past the 50ms.
    // Index 1 is the timer.
    auto winner = co_await (client.send(get(server.url("/never"))) ||
                            timer.async_wait(boost::asio::use_awaitable));
    co_return winner.index() == 1;
  };
  EXPECT_TRUE(run_async(race()));
  // The client is still good for the next request.
  auto next = send(client, get(server.url("/quick")));
  ASSERT_TRUE(next);
  EXPECT_EQ(next->body, "quick");
}

class HttpClientProxy : public ::testing::Test {
 protected:
  HttpClientProxy() {
    origin_.on("GET", "/x").reply(FakeResponse::text(200, "origin"));
    local_.on("GET", "/x").reply(FakeResponse::text(200, "local"));
  }
  // Builds a new client for the fake proxy on each call; leaving out login and password means a
  // proxy without credentials.
  HttpClient through(std::string type, std::optional<std::string> login = {},
                     std::optional<std::string> pw = {}) {
    return HttpClient({.proxy = {std::move(type), proxy_.address(), proxy_.port(), std::move(login),
                                 std::move(pw)}});
  }

  // Also a loopback address, but not one that bypasses the proxy, so requests to it show whether
  // the proxy is used.
  FakeHttpServer origin_{{.address = "127.0.0.2"}};
  FakeHttpServer local_;  // on 127.0.0.1, which bypasses the proxy
  FakeProxy proxy_;
};

TEST_F(HttpClientProxy, SendsThroughTheProxyWithCredentials) {
  proxy_.require_credentials("ann", "s3cret");
  struct Case {
    std::string type;
    test::ProxyRecord::Kind kind;
  };
  // The upper-case `SOCKS5` also shows that the type is accepted in any case.
  const Case cases[] = {{"http", test::ProxyRecord::Kind::Forward},
                        {"SOCKS5", test::ProxyRecord::Kind::Socks5}};
  for (const auto& c : cases) {
    auto result = send(through(c.type, "ann", "s3cret"), get(origin_.url("/x")));
    ASSERT_TRUE(result) << c.type << ": " << result.error().message;
    EXPECT_EQ(result->body, "origin") << c.type;
    auto record = proxy_.records().back();
    EXPECT_EQ(record.kind, c.kind) << c.type;
    // A forwarding proxy is given the full URL and a header with the credentials. A SOCKS5 proxy
    // sees only host and port, and gets user and password in its handshake.
    if (c.kind == test::ProxyRecord::Kind::Forward) {
      EXPECT_EQ(record.target, origin_.url("/x"));
      EXPECT_EQ(record.authorization, FakeProxy::basic_credentials("ann", "s3cret"));
    } else {
      EXPECT_EQ(record.target, "127.0.0.2:" + std::to_string(origin_.port()));
      EXPECT_EQ(record.user, "ann");
      EXPECT_EQ(record.password, "s3cret");
    }
  }
  // Index 0 is the request that came by the forwarding proxy; the header meant for the proxy must
  // stop there.
  EXPECT_FALSE(origin_.requests("/x").at(0).header("Proxy-Authorization").has_value());
}

TEST_F(HttpClientProxy, LoopbackNamesBypassTheProxy) {
  FakeHttpServer local_v6({.address = "::1"});
  local_v6.on("GET", "/x").reply(FakeResponse::text(200, "local"));
  const std::string port = std::to_string(local_.port());
  for (const std::string& url :
       {"http://127.0.0.1:" + port + "/x", "http://localhost:" + port + "/x", local_v6.url("/x")}) {
    auto result = send(through("http"), get(url));
    ASSERT_TRUE(result) << url << ": " << result.error().message;
    EXPECT_EQ(result->body, "local") << url;
  }
  EXPECT_EQ(proxy_.count(), 0u);
  // Two requests reach the IPv4 server, by address and by name, and one the IPv6 server.
  EXPECT_EQ(local_.count("/x") + local_v6.count("/x"), 3u);
}

TEST_F(HttpClientProxy, AnUnusableProxyFailsRequestsInsteadOfGoingDirect) {
  test::LogCapture logs;
  // Only the type is wrong. Address and port lead to a running proxy, so the counts at the end
  // would show any use of it.
  HttpClient client({.proxy = {"gopher", "127.0.0.1", proxy_.port(), {}, {}}});
  // Construction does not throw; the client keeps the reason and fails each request with it.
  ASSERT_TRUE(client.proxy_error().has_value());
  // Taken before the request is sent, so the single warning is the one from construction.
  const auto records = logs.records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].level, "warning");
  EXPECT_EQ(records[0].text,
            "Proxy settings cannot be used (unsupported proxy type `gopher`); requests fail until "
            "they are corrected");
  auto result = send(client, get(origin_.url("/x")));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message, "invalid proxy settings: unsupported proxy type `gopher`");
  EXPECT_EQ(origin_.count(), 0u);
  EXPECT_EQ(proxy_.count(), 0u);
}

}  // namespace
}  // namespace fernwick::net::http
