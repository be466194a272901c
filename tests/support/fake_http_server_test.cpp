/*
 * Exercises the fake HTTP server over real loopback connections, mostly through http_fetch. Each
 * test builds its own server, scripts routes, sends requests and then checks the answers, the
 * server's log or both. Cases that differ only in data run from a table, with the request added to
 * the failure message. A connection that breaks off shows up as boost::system::system_error from
 * the client.
 */
#include "support/fake_http_server.h"

#include <gtest/gtest.h>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>

#include "support/http_fetch.h"

namespace fernwick::test {
namespace {

using namespace std::chrono_literals;

TEST(FakeHttpServer, AnswersScriptedSequenceAndRepeatsTheLastReply) {
  FakeHttpServer server;
  auto& route = server.on("GET", "/api")
                    .reply(FakeResponse::text(500, "boom"))
                    .reply(FakeResponse::json(R"({"ok":1})"));

  auto first = http_fetch(server.url("/api"));
  // The query takes no part in route matching, so this is the second hit on "/api" and gets the
  // second reply.
  auto second = http_fetch(server.url("/api?x=1"));
  auto third = http_fetch(server.url("/api"));

  EXPECT_EQ(first.status, 500u);
  EXPECT_EQ(first.body, "boom");
  EXPECT_EQ(second.status, 200u);
  EXPECT_EQ(second.body, R"({"ok":1})");
  EXPECT_EQ(second.header("content-type"), "application/json");
  EXPECT_EQ(third.status, 200u);
  EXPECT_EQ(route.hits(), 3u);
  EXPECT_EQ(server.count("/api"), 3u);
  EXPECT_EQ(server.requests()[1].query, "x=1");
}

TEST(FakeHttpServer, RecordsMethodTargetHeadersAndBody) {
  FakeHttpServer server;
  server.on("POST", "/submit").reply(FakeResponse::status_only(204));

  auto answer = http_fetch(server.url("/submit?a=b"), "POST",
                           {{"X-Token", "t1"}, {"Content-Type", "text/plain"}}, "payload");

  ASSERT_EQ(answer.status, 204u);
  auto requests = server.requests("/submit");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].target, "/submit?a=b");
  // Sent as "X-Token": the lookup ignores case.
  EXPECT_EQ(requests[0].header("x-token"), "t1");
  EXPECT_EQ(requests[0].body, "payload");
  EXPECT_FALSE(requests[0].header("Authorization").has_value());
}

TEST(FakeHttpServer, MatchesExactPathsBeforePrefixesAndMethods) {
  FakeHttpServer server;
  server.on("*", "/files/*").reply_with([](const RecordedRequest& r) {
    return FakeResponse::text(200, "prefix " + r.path);
  });
  server.on("*", "/files/special/*").reply(FakeResponse::text(200, "longer"));
  server.on("GET", "/files/exact").reply(FakeResponse::text(200, "exact"));
  server.on("PUT", "/only-put").reply(FakeResponse::text(200, "put"));

  struct Case {
    std::string method;
    std::string path;
    unsigned status;
    std::string body;
  };
  // The broadest route was registered first, so a search that stopped at the first match would
  // answer "prefix ..." for the special and exact rows. The GET on "/only-put" gives 404 because a
  // route with another method does not count as a match.
  const Case cases[] = {
      {"GET", "/files/a/b", 200, "prefix /files/a/b"},
      {"DELETE", "/files/a", 200, "prefix /files/a"},
      {"GET", "/files/special/x", 200, "longer"},
      {"GET", "/files/exact", 200, "exact"},
      {"GET", "/only-put", 404, "no route for GET /only-put"},
      {"PUT", "/only-put", 200, "put"},
      {"GET", "/elsewhere", 404, "no route for GET /elsewhere"},
  };
  for (const auto& c : cases) {
    auto answer = http_fetch(server.url(c.path), c.method);
    EXPECT_EQ(answer.status, c.status) << c.method << " " << c.path;
    EXPECT_EQ(answer.body, c.body) << c.method << " " << c.path;
  }
}

TEST(FakeHttpServer, ReplacingARouteStartsItsSequenceAfresh) {
  FakeHttpServer server;
  server.on("GET", "/r").reply(FakeResponse::text(200, "old"));
  EXPECT_EQ(http_fetch(server.url("/r")).body, "old");
  // on() erases the earlier "/r" state, so the next request has hit index 0 in a list that holds
  // just the new reply.
  server.on("GET", "/r").reply(FakeResponse::text(201, "new"));
  EXPECT_EQ(http_fetch(server.url("/r")).status, 201u);
}

TEST(FakeHttpServer, HonoursSingleByteRanges) {
  FakeHttpServer server;
  server.on("GET", "/blob").reply(FakeResponse::text(200, "0123456789"));
  server.on("GET", "/plain").reply(FakeResponse::text(200, "0123456789").without_ranges());

  struct Case {
    std::string path;
    std::string range;
    unsigned status;
    std::string body;
    std::optional<std::string> content_range;
  };
  // The body has indexes 0 to 9. An open end runs to 9, "-3" means the last three bytes (10 - 3 =
  // 7), and an end of 100 is cut to 9. A start of 10, or an end before the start, gives 416 with
  // the total length alone; a unit other than bytes gets the full body.
  const Case cases[] = {
      {"/blob", "bytes=2-5", 206, "2345", "bytes 2-5/10"},
      {"/blob", "bytes=7-", 206, "789", "bytes 7-9/10"},
      {"/blob", "bytes=-3", 206, "789", "bytes 7-9/10"},
      {"/blob", "bytes=8-100", 206, "89", "bytes 8-9/10"},
      {"/blob", "bytes=10-", 416, "", "bytes */10"},
      {"/blob", "bytes=5-2", 416, "", "bytes */10"},
      {"/blob", "items=1-2", 200, "0123456789", std::nullopt},
      // Not a range at all: the header is ignored.
      {"/blob", "bytes=5", 200, "0123456789", std::nullopt},
      {"/blob", "bytes=x-3", 200, "0123456789", std::nullopt},
      {"/blob", "bytes=1-2-3", 200, "0123456789", std::nullopt},
      {"/blob", "bytes=-", 200, "0123456789", std::nullopt},
      {"/plain", "bytes=2-5", 200, "0123456789", std::nullopt},
  };
  for (const auto& c : cases) {
    auto answer = http_fetch(server.url(c.path), "GET", {{"Range", c.range}});
    EXPECT_EQ(answer.status, c.status) << c.path << " " << c.range;
    EXPECT_EQ(answer.body, c.body) << c.path << " " << c.range;
    // Compared as optionals, so a full answer must lack the header altogether.
    EXPECT_EQ(answer.header("Content-Range"), c.content_range) << c.path << " " << c.range;
  }
}

TEST(FakeHttpServer, SendsChunkedStalledAndHeadAnswersWhole) {
  // The marked ends make a lost or misplaced first or last byte visible among the equal ones.
  std::string body(10000, 'x');
  body[0] = 'a';
  body.back() = 'z';
  FakeHttpServer server;
  server.on("GET", "/chunked").reply(FakeResponse::text(200, body).chunked(1000));
  server.on("GET", "/stalled").reply(FakeResponse::text(200, body).stall_after(5000, 20ms));
  // With 1000-byte chunks, 2500 lies inside the third chunk and 7000 on the edge between the
  // seventh and eighth, so both kinds of stall point are covered.
  server.on("GET", "/stalled-twice")
      .reply(FakeResponse::text(200, body)
                 .chunked(1000)
                 .stall_after(2500, 20ms)
                 .stall_after(7000, 20ms));
  server.on("HEAD", "/head").reply(FakeResponse::text(200, body));

  auto chunked = http_fetch(server.url("/chunked"));
  EXPECT_EQ(chunked.body, body);
  EXPECT_EQ(chunked.header("Transfer-Encoding"), "chunked");
  EXPECT_EQ(http_fetch(server.url("/stalled")).body, body);
  EXPECT_EQ(http_fetch(server.url("/stalled-twice")).body, body);
  // A HEAD answer declares the length of the body it leaves out.
  auto head = http_fetch(server.url("/head"), "HEAD");
  EXPECT_EQ(head.header("Content-Length"), "10000");
  EXPECT_TRUE(head.body.empty());
}

TEST(FakeHttpServer, DropsAndCutsConnections) {
  FakeHttpServer server;
  server.on("GET", "/drop").reply(FakeResponse::drop()).reply(FakeResponse::text(200, "back"));
  server.on("GET", "/cut").reply(FakeResponse::text(200, std::string(100, 'b')).cut_after(10));
  server.on("GET", "/cut-chunked")
      .reply(FakeResponse::text(200, std::string(100, 'c')).chunked(8).cut_after(20));

  EXPECT_THROW(http_fetch(server.url("/drop")), boost::system::system_error);
  EXPECT_EQ(http_fetch(server.url("/drop")).body, "back");
  // The reply breaks off after 10 of 100 body bytes; the client must report an error instead of
  // returning the short body.
  EXPECT_THROW(http_fetch(server.url("/cut")), boost::system::system_error);
  // The cut at 20 falls inside the third 8-byte chunk (bytes 16 to 23).
  EXPECT_THROW(http_fetch(server.url("/cut-chunked")), boost::system::system_error);
  // Even a dropped request was recorded before the server hung up.
  EXPECT_EQ(server.count("/drop"), 2u);
  // One record also shows that the client did not retry after the cut.
  EXPECT_EQ(server.count("/cut"), 1u);
}

TEST(FakeHttpServer, DelaysTheAnswer) {
  namespace beast = boost::beast;
  FakeHttpServer server;
  // Far longer than the client's limit of 100 ms, so a slow machine does not turn the expected
  // timeout into an answer.
  server.on("GET", "/slow").reply(FakeResponse::text(200, "late").after(3s));

  boost::asio::io_context io;
  beast::tcp_stream stream(io);
  stream.connect(
      boost::asio::ip::tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), server.port()));
  beast::http::request<beast::http::empty_body> request(beast::http::verb::get, "/slow", 11);
  beast::http::write(stream, request);
  // Beast applies stream timeouts to asynchronous operations, hence the asynchronous read, which
  // io.run() drives until its handler has stored the result.
  stream.expires_after(100ms);
  beast::flat_buffer buffer;
  beast::http::response<beast::http::string_body> response;
  beast::error_code ec;
  beast::http::async_read(stream, buffer, response,
                          [&](beast::error_code e, std::size_t) { ec = e; });
  io.run();
  EXPECT_EQ(ec, beast::error::timeout);
  EXPECT_EQ(server.count("/slow"), 1u);
}

TEST(FakeHttpServer, ListensOnAnotherLoopbackAddress) {
  FakeHttpServer first;
  // Each server has its own port, routes and log, so the same path can give different answers.
  FakeHttpServer second({.address = "127.0.0.2"});
  first.on("GET", "/who").reply(FakeResponse::text(200, "one"));
  second.on("GET", "/who").reply(FakeResponse::text(200, "two"));

  EXPECT_EQ(second.url("/who"), "http://127.0.0.2:" + std::to_string(second.port()) + "/who");
  EXPECT_EQ(http_fetch(first.url("/who")).body, "one");
  EXPECT_EQ(http_fetch(second.url("/who")).body, "two");
  EXPECT_EQ(second.connections(), 1u);
}

TEST(FakeHttpServer, ServesFixtureFiles) {
  FakeHttpServer server;
  server.on("GET", "/fixture").reply(FakeResponse::file(FERNWICK_TEST_DATA "/data/hello.txt"));
  EXPECT_EQ(http_fetch(server.url("/fixture")).body, "hello from a fixture\n");
  // A missing file is reported while the reply is being built, so a wrong path fails in the test
  // body and not during a request.
  EXPECT_THROW(FakeResponse::file(FERNWICK_TEST_DATA "/data/missing.txt"), std::runtime_error);
}

}  // namespace
}  // namespace fernwick::test
