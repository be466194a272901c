#include "net/download/streamed_run.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <nlohmann/json.hpp>

#include "net/download/download_service.h"
#include "net/http/sha1.h"
#include "support/fake_http_server.h"
#include "support/files.h"
#include "support/run_async.h"

namespace fernwick::net::download {
namespace {

namespace asio = boost::asio;
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::FakeResponse;

// Waits on the run's own executor until `done` holds (at most five seconds).
template <class Done>
asio::awaitable<bool> until(Done done) {
  asio::steady_timer timer(co_await asio::this_coro::executor);
  for (int i = 0; i < 1000 && !done(); ++i) {
    timer.expires_after(5ms);
    co_await timer.async_wait(asio::use_awaitable);
  }
  co_return done();
}

class StreamedRunTest : public ::testing::Test {
 protected:
  DownloadJob job(const std::string& name, const std::string& body) {
    server_.on("GET", "/f/" + name).reply(FakeResponse::text(200, body));
    return {server_.url("/f/" + name), dir_ / name, net::http::sha1_hex(body), body.size()};
  }

  DownloadService settings(std::uint16_t concurrency) {
    DownloadService s;
    s.concurrency = concurrency;
    s.policy.transport_pause = 1ms;
    s.policy.server_error_pause = 1ms;
    s.policy.stall_timeout = 2s;
    return s;
  }

  test::FakeHttpServer server_;
  test::TempFolder root_{"streamed"};
  fs::path dir_ = root_ / "game";
  net::http::HttpClient client_;
};

// Jobs added first are fetched before the producer adds the rest; the results come in the order
// added and a target already fetched or shared in a later batch is written once. The phases
// wait for the whole list: "verifying" starts with every job, "downloading" with every byte to
// fetch, and neither the amount nor the total goes back.
TEST_F(StreamedRunTest, TheFirstJobsAreFetchedWhileTheRestIsStillBeingAdded) {
  const DownloadJob a = job("a.txt", "alpha");
  const DownloadJob b = job("b.txt", "beta!");
  const DownloadJob c = job("sub/c.txt", "gamma and more");
  std::vector<std::string> events;
  auto reporter = std::make_shared<ProgressReporter>([&](std::string payload) {
    events.push_back(std::move(payload));
    return true;
  });
  bool fetched_before_the_rest = false;
  JobProducer produce = [&](JobFeed& feed) -> asio::awaitable<bool> {
    std::vector<DownloadJob> first{a};
    co_await feed.add(std::move(first));
    fetched_before_the_rest = co_await until([&] { return fs::exists(a.path); });
    std::vector<DownloadJob> rest{b, a, c, b};
    co_await feed.add_last(std::move(rest));
    co_return true;
  };

  auto results = test::run_async(
      download_streamed(settings(2), std::move(produce), reporter, std::nullopt, client_));

  ASSERT_TRUE(results) << results.error().what();
  EXPECT_TRUE(fetched_before_the_rest);
  const std::vector<fs::path> order{a.path, b.path, a.path, c.path, b.path};
  ASSERT_EQ(results->size(), order.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    ASSERT_TRUE((*results)[i]) << i << ": " << (*results)[i].error().text();
    EXPECT_EQ((*results)[i]->path, order[i]) << i;
  }
  EXPECT_EQ(test::read_file(c.path), "gamma and more");
  for (const char* path : {"/f/a.txt", "/f/b.txt", "/f/sub/c.txt"})
    EXPECT_EQ(server_.count(path), 1u) << path;

  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events.front(),
            R"({"max_value":5,"current_value":0,"phase":"verifying","current_item":null})");
  EXPECT_EQ(events.back(), "null");
  // a, then b, c and the second b (counted when queued, advanced when found in place).
  const std::uint64_t bytes = 5u + 5u + 14u + 5u;
  const auto downloading = std::ranges::find(
      events, R"({"max_value":)" + std::to_string(bytes) +
                  R"(,"current_value":0,"phase":"downloading","current_item":null})");
  ASSERT_NE(downloading, events.end());
  std::uint64_t current = 0;
  for (auto it = events.begin(); it != events.end() - 1; ++it) {
    const auto payload = nlohmann::json::parse(*it);
    const bool verifying = it < downloading;
    EXPECT_EQ(payload["phase"], verifying ? "verifying" : "downloading") << *it;
    EXPECT_EQ(payload["max_value"], verifying ? 5u : bytes) << *it;
    if (it == downloading) current = 0;
    EXPECT_GE(payload["current_value"].get<std::uint64_t>(), current) << *it;
    current = payload["current_value"];
  }
  const auto last = reporter->snapshot();
  EXPECT_EQ(last.max_value, bytes);
  EXPECT_EQ(last.current_value, last.max_value);
}

// The concurrency cap holds over all batches together: with two transfers at once, each
// answer 150 ms late, no request starts before the one two places earlier has been answered.
TEST_F(StreamedRunTest, TheCapHoldsOverEveryBatch) {
  std::vector<std::vector<DownloadJob>> batches(3);
  for (int i = 0; i < 6; ++i) {
    const std::string name = "slow" + std::to_string(i);
    batches[i % 3].push_back(job(name, name));
    server_.on("GET", "/f/" + name).reply(FakeResponse::text(200, name).after(150ms));
  }
  JobProducer produce = [&](JobFeed& feed) -> asio::awaitable<bool> {
    for (auto& batch : batches) co_await feed.add(std::move(batch));
    co_return true;
  };

  auto results = test::run_async(
      download_streamed(settings(2), std::move(produce), nullptr, std::nullopt, client_));

  ASSERT_TRUE(results) << results.error().what();
  std::vector<std::chrono::steady_clock::time_point> starts;
  for (const auto& request : server_.requests()) starts.push_back(request.received_at);
  ASSERT_EQ(starts.size(), 6u);
  std::ranges::sort(starts);
  for (std::size_t i = 2; i < starts.size(); ++i)
    EXPECT_GE(starts[i] - starts[i - 2], 150ms) << i;
}

// A producer that cannot finish its list: what is in flight ends, nothing queued starts.
TEST_F(StreamedRunTest, AnIncompleteListStartsNothingMore) {
  const std::string slow_body(1000, 's');
  const DownloadJob slow = job("slow.bin", slow_body);
  server_.on("GET", "/f/slow.bin").reply(FakeResponse::text(200, slow_body).after(200ms));
  const DownloadJob next = job("next.bin", "next");
  JobProducer produce = [&](JobFeed& feed) -> asio::awaitable<bool> {
    std::vector<DownloadJob> jobs{slow, next};
    co_await feed.add(std::move(jobs));
    co_await until([&] { return server_.count("/f/slow.bin") > 0; });
    co_return false;
  };

  auto results = test::run_async(
      download_streamed(settings(1), std::move(produce), nullptr, std::nullopt, client_));

  ASSERT_FALSE(results);
  EXPECT_STREQ(results.error().what(), "Download job list incomplete");
  EXPECT_EQ(server_.count("/f/next.bin"), 0u);
  EXPECT_EQ(test::read_file(slow.path), slow_body);  // the transfer under way was not cut
}

}  // namespace
}  // namespace fernwick::net::download
