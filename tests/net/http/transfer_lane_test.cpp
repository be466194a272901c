#include "net/http/transfer_lane.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "net/http/download.h"
#include "net/http/http_client.h"
#include "net/http/sha1.h"
#include "support/fake_http_server.h"
#include "support/files.h"
#include "support/run_async.h"

namespace fernwick::net::http {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace boost::asio::experimental::awaitable_operators;
using test::FakeHttpServer;
using test::FakeResponse;
using test::read_file;
using test::run_async;

using Outcome = std::expected<DownloadResult, DownloadFailure>;

// Names in a folder, so that a stray temporary file shows.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  if (!fs::exists(folder)) return names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Hands out file downloads in order and keeps their outcomes. Before the first, and whenever
// `hold` is set, it has the lane wait until the test lets it go on.
class FileFeed final : public LaneFeed {
 public:
  explicit FileFeed(std::vector<DownloadRequest> downloads, bool hold = false)
      : queue_(std::make_move_iterator(downloads.begin()),
               std::make_move_iterator(downloads.end())),
        hold_(hold) {}

  void on_wakeable(std::function<void()> wake) override {
    std::lock_guard lock(mutex_);
    wake_ = std::move(wake);
  }
  Next next(LaneRequest& request) override {
    std::lock_guard lock(mutex_);
    if (hold_) {
      ++waits_;
      return Next::kWait;
    }
    if (queue_.empty()) return Next::kDone;
    current_.emplace(std::move(queue_.front()));
    queue_.pop_front();
    request = current_->take_request();
    return Next::kRequest;
  }
  void ended(TransferResult result) override {
    std::lock_guard lock(mutex_);
    outcomes_.push_back(current_->outcome(result));
    if (!result) failures_.push_back(result.error().message);
  }

  // Lets a waiting lane go on.
  void release() {
    std::function<void()> wake;
    {
      std::lock_guard lock(mutex_);
      hold_ = false;
      wake = wake_;
    }
    wake();
  }
  int waits() {
    std::lock_guard lock(mutex_);
    return waits_;
  }
  std::vector<Outcome> outcomes() {
    std::lock_guard lock(mutex_);
    return outcomes_;
  }
  std::vector<std::string> failures() {
    std::lock_guard lock(mutex_);
    return failures_;
  }

 private:
  std::mutex mutex_;
  std::deque<DownloadRequest> queue_;
  bool hold_;
  int waits_ = 0;
  std::function<void()> wake_;
  std::optional<LaneDownload> current_;
  std::vector<Outcome> outcomes_;
  std::vector<std::string> failures_;
};

class TransferLane : public ::testing::Test {
 protected:
  test::TempFolder temp_{"fernwick-lane"};
  FakeHttpServer server_;
};

// One lane sends its feed's requests one after another, keeping its connection; each ends in
// its own file or its own failure, in order, and a failure does not end the lane: a missing
// file, a request that cannot be built, a body that breaks off, a wrong digest.
TEST_F(TransferLane, SendsItsRequestsOneAfterAnother) {
  server_.on("GET", "/a").reply(FakeResponse::text(200, "alpha"));
  server_.on("GET", "/b").reply(FakeResponse::text(200, std::string(3u << 20, 'b')));
  server_.on("GET", "/missing").reply(FakeResponse::text(404, "gone"));
  server_.on("GET", "/cut").reply(FakeResponse::text(200, std::string(1000, 'c')).cut_after(10));
  server_.on("GET", "/c").reply(FakeResponse::text(200, "gamma"));
  const fs::path folder = temp_ / "files";
  auto feed = std::make_shared<FileFeed>(std::vector<DownloadRequest>{
      {.url = server_.url("/a"), .target = folder / "a", .expected_sha1 = sha1_hex("alpha")},
      {.url = server_.url("/b"), .target = folder / "b"},
      {.url = server_.url("/missing"), .target = folder / "missing"},
      {.url = "not a url", .target = folder / "bad"},
      {.url = server_.url("/cut"), .target = folder / "cut"},
      {.url = server_.url("/c"), .target = folder / "c", .expected_sha1 = sha1_hex("wrong")},
  });
  const HttpClient client;
  run_async(client.run_lane(feed));

  const auto outcomes = feed->outcomes();
  ASSERT_EQ(outcomes.size(), 6u);
  ASSERT_TRUE(outcomes[0]) << outcomes[0].error().message;
  EXPECT_EQ(outcomes[0]->sha1, sha1_hex("alpha"));
  ASSERT_TRUE(outcomes[1]) << outcomes[1].error().message;
  EXPECT_EQ(outcomes[1]->size, 3u << 20);
  ASSERT_FALSE(outcomes[2]);
  EXPECT_EQ(outcomes[2].error().kind, DownloadFailure::Kind::Status);
  EXPECT_EQ(outcomes[2].error().message, "HTTP 404 Not Found");
  ASSERT_FALSE(outcomes[3]);
  EXPECT_EQ(outcomes[3].error().kind, DownloadFailure::Kind::Transport);
  EXPECT_EQ(outcomes[3].error().message, "builder error");
  ASSERT_FALSE(outcomes[4]);
  EXPECT_EQ(outcomes[4].error().kind, DownloadFailure::Kind::Receive);
  ASSERT_FALSE(outcomes[5]);
  EXPECT_EQ(outcomes[5].error().kind, DownloadFailure::Kind::Mismatch);
  EXPECT_EQ(read_file(folder / "a"), "alpha");
  EXPECT_EQ(read_file(folder / "b"), std::string(3u << 20, 'b'));
  EXPECT_EQ(names_in(folder), (std::vector<std::string>{"a", "b"}));
  std::vector<std::string> order;
  for (const auto& request : server_.requests()) order.push_back(request.path);
  EXPECT_EQ(order, (std::vector<std::string>{"/a", "/b", "/missing", "/cut", "/c"}));
  // Only the answer not read to its end (the 404) and the broken body cost a new connection.
  EXPECT_EQ(server_.connections(), 3u);
}

// A lane follows redirects as the client does, through the host map, into one file made by the
// final answer; a chain that does not end fails with the client's text and leaves nothing.
TEST_F(TransferLane, FollowsRedirectsThroughTheHostMap) {
  server_.on("GET", "/old").reply(FakeResponse::status_only(302).with_header("Location", "/new"));
  server_.on("GET", "/new").reply(FakeResponse::text(200, "moved"));
  server_.on("GET", "/loop").reply(FakeResponse::status_only(302).with_header("Location", "/loop"));
  auto map = HostMap::parse("https://files.example.invalid=" + server_.url(""));
  ASSERT_TRUE(map) << map.error();
  const HttpClient mapped({.host_map = std::make_shared<const HostMap>(std::move(*map))});
  const fs::path folder = temp_ / "files";
  auto feed = std::make_shared<FileFeed>(std::vector<DownloadRequest>{
      {.url = "https://files.example.invalid/old", .target = folder / "moved"},
      {.url = "https://files.example.invalid/loop", .target = folder / "loop"},
  });
  run_async(mapped.run_lane(feed));

  const auto outcomes = feed->outcomes();
  ASSERT_EQ(outcomes.size(), 2u);
  ASSERT_TRUE(outcomes[0]) << outcomes[0].error().message;
  EXPECT_EQ(read_file(folder / "moved"), "moved");
  ASSERT_FALSE(outcomes[1]);
  EXPECT_EQ(outcomes[1].error().kind, DownloadFailure::Kind::Transport);
  EXPECT_EQ(outcomes[1].error().message,
            "error following redirect for url (" + server_.url("/loop") + ")");
  EXPECT_EQ(server_.count("/loop"), 11u);
  EXPECT_EQ(names_in(folder), std::vector<std::string>{"moved"});
}

// A lane whose feed has nothing yet waits without a thread of its own and goes on when woken.
TEST_F(TransferLane, AWaitingLaneGoesOnWhenWoken) {
  server_.on("GET", "/a").reply(FakeResponse::text(200, "alpha"));
  auto feed = std::make_shared<FileFeed>(
      std::vector<DownloadRequest>{{.url = server_.url("/a"), .target = temp_ / "a"}}, true);
  std::jthread releasing([feed] {
    while (feed->waits() == 0) std::this_thread::sleep_for(1ms);
    std::this_thread::sleep_for(50ms);
    feed->release();
  });
  run_async(HttpClient().run_lane(feed));
  EXPECT_EQ(feed->waits(), 1);
  ASSERT_EQ(feed->outcomes().size(), 1u);
  EXPECT_EQ(read_file(temp_ / "a"), "alpha");
}

// Cancelling the await ends the request under way: its feed hears "cancelled" and its
// temporary file goes.
TEST_F(TransferLane, CancellingTheAwaitEndsTheRequestUnderWay) {
  server_.on("GET", "/slow").reply(FakeResponse::text(200, std::string(1000, 's')).stall_after(10, 5s));
  const fs::path folder = temp_ / "files";
  auto feed = std::make_shared<FileFeed>(
      std::vector<DownloadRequest>{{.url = server_.url("/slow"), .target = folder / "slow"}});
  const HttpClient client;
  const auto race = [&]() -> boost::asio::awaitable<bool> {
    boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor, 300ms);
    auto lane = client.run_lane(feed);
    auto waiting = timer.async_wait(boost::asio::use_awaitable);
    auto raced = co_await (std::move(lane) || std::move(waiting));
    co_return raced.index() == 1;
  };
  EXPECT_TRUE(run_async(race()));
  EXPECT_EQ(feed->failures(), std::vector<std::string>{"cancelled"});
  EXPECT_TRUE(names_in(folder).empty());
}

}  // namespace
}  // namespace fernwick::net::http
