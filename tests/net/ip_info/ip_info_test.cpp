/*
 * Runs the IP lookup over HTTP against a fake server and checks what it remembers: a failure is
 * forgotten after kIpInfoFailureMemory, a success is not. One lookup lives through a whole test
 * while each round of callers gets a fresh io_context, so whatever carries over between rounds is
 * held by the lookup. Time moves only when a test moves it, and the server's request count tells
 * an answer from memory from one that was fetched.
 */
#include "net/ip_info/ip_info.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>

#include "support/fake_http_server.h"
#include "support/log_capture.h"

namespace fernwick::net::ip_info {
namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;
using test::FakeHttpServer;
using test::FakeResponse;

// The lookup against a fake service, with a clock the test moves.
class IpInfoServiceTest : public ::testing::Test {
 protected:
  std::vector<std::optional<IpInfo>> fetch(int callers) {
    asio::io_context io;
    std::vector<std::optional<IpInfo>> results(callers);
    for (int i = 0; i < callers; ++i) {
      // The index is copied because the loop has moved on before a coroutine runs; the results can
      // be taken by reference because run() below returns only once the lookups have finished.
      asio::co_spawn(
          io, [&, i]() -> asio::awaitable<void> { results[i] = co_await lookup_.fetch(); },
          asio::detached);
    }
    io.run();
    return results;
  }
  // Moving the clock by exactly this span is enough: a failure no longer counts once its full time
  // has passed.
  void forget_failure() { now_ += kIpInfoFailureMemory; }

  FakeHttpServer server_;
  std::chrono::steady_clock::time_point now_{};
  test::LogCapture logs_;
  // Declared after the server and the clock, since members are built in order and this initializer
  // already asks the server for its URL.
  IpInfoLookup lookup_{ip_info_request(server_.url("")), [this] { return now_; }};
};

TEST_F(IpInfoServiceTest, KeepsTheFirstRecordAndSharesItsRequest) {
  // The delay keeps the first request in flight while the other callers arrive.
  server_.on("GET", "/json")
      .reply(FakeResponse::json(
                 R"({"ip":"203.0.113.7","city":"Amsterdam","country":"NL","region":"NH"})")
                 .after(100ms));
  for (const auto& result : fetch(3)) EXPECT_EQ(result, (IpInfo{"203.0.113.7", "NL"}));
  EXPECT_EQ(server_.count("/json"), 1u);

  // A new request would now fail, so getting the old record with an unchanged count shows that it
  // came from memory.
  server_.on("GET", "/json").reply(FakeResponse::status_only(503));
  forget_failure();
  EXPECT_EQ(fetch(1)[0], (IpInfo{"203.0.113.7", "NL"}));
  EXPECT_EQ(server_.count("/json"), 1u);
  EXPECT_TRUE(logs_.records().empty());
}

TEST_F(IpInfoServiceTest, AFailureIsSharedLoggedOnceAndAskedAgainLater) {
  struct Case {
    std::string name;
    FakeResponse reply;
    std::string in_warning;
  };
  const std::vector<Case> cases = {
      {"no country", FakeResponse::json(R"({"ip":"203.0.113.7"})"), "missing field `country`"},
      {"null ip", FakeResponse::json(R"({"ip":null,"country":"NL"})"), "invalid type: null"},
      {"bare string", FakeResponse::json(R"("203.0.113.7")"), "struct IpInfo"},
      {"too many requests", FakeResponse::text(429, "slow down"), "429 Too Many Requests"},
      {"server error", FakeResponse::text(500, "boom"), "500 Internal Server Error"},
  };
  // The server's count runs on through the cases, so it must be 1 after the first and 5 after the
  // last.
  std::size_t requests = 0;
  for (const Case& c : cases) {
    FakeResponse delayed = c.reply;
    server_.on("GET", "/json").reply(delayed.after(100ms));
    const std::size_t before = logs_.records().size();
    for (const auto& result : fetch(3)) EXPECT_EQ(result, std::nullopt) << c.name;
    // One request for all three callers, and no retry of 429 or 5xx.
    EXPECT_EQ(server_.count("/json"), ++requests) << c.name;
    const auto records = logs_.records();
    ASSERT_EQ(records.size(), before + 1) << c.name;
    EXPECT_EQ(records.back().level, "warning");
    EXPECT_EQ(records.back().target, "Fernwick::util::ip_info");
    EXPECT_TRUE(records.back().text.starts_with("Failed to look up the IP country: "))
        << records.back().text;
    EXPECT_NE(records.back().text.find(c.in_warning), std::string::npos)
        << c.name << ": " << records.back().text;

    // Remembered for a while: no request, an answer at once.
    EXPECT_EQ(fetch(1)[0], std::nullopt);
    EXPECT_EQ(server_.count("/json"), requests) << c.name;
    // Without this the next case would be answered from this failure's memory and its own reply
    // never requested.
    forget_failure();
  }

  // A record may also come as an array, ip first and country second.
  server_.on("GET", "/json").reply(FakeResponse::json(R"(["198.51.100.1","RU"])"));
  EXPECT_EQ(fetch(1)[0], (IpInfo{"198.51.100.1", "RU"}));
}

}  // namespace
}  // namespace fernwick::net::ip_info
