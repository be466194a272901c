#include "media/video_server.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/io_context.hpp>

#include "core/runtime.h"
#include "media/animations.h"
#include "support/listener_flood.h"
#include "support/log_capture.h"
#include "support/raw_client.h"

namespace fernwick::media {
namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;

TEST(StartVideoServer, LogsABindFailureAndAnswersNoPort) {
  test::LogCapture logs;
  asio::io_context io;
  VideoServerOptions options;
  // TEST-NET-1 is never an address of this machine, so binding to it fails.
  options.bind_to = {asio::ip::make_address_v4("192.0.2.1"), 0};
  options.media_dir = [] { return std::filesystem::path("/nonexistent"); };
  EXPECT_EQ(start_video_server(io.get_executor(), options), std::nullopt);
  const auto records = logs.records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].target, "Fernwick");
  EXPECT_EQ(records[0].level, "error");
  EXPECT_TRUE(records[0].text.starts_with("Failed to bind video server to 192.0.2.1:0: "))
      << records[0].text;
}

// A video server on a runtime of eight threads, as the launcher runs it on such a machine, in a
// child process with its own open-file limit (0: the inherited one).
std::unique_ptr<test::ListenerChild> video_server_child(std::uint64_t file_limit,
                                                        std::chrono::milliseconds head_timeout) {
  return std::make_unique<test::ListenerChild>(file_limit, [head_timeout] {
    static const std::string kVideo = "VIDEO-BYTES";
    auto* runtime = new Runtime(8);  // lives as long as the child
    VideoServerOptions options;
    options.media_dir = [] { return std::filesystem::path("/nonexistent"); };
    options.videos = {kVideo, kVideo};
    options.head_timeout = head_timeout;
    return start_video_server(runtime->executor(), std::move(options)).value_or(0);
  });
}

std::optional<std::string> fetch_video(std::uint16_t port) {
  return test::exchange_within(
      port, "GET /video HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n", 20s);
}

constexpr std::string_view kUnfinishedHead = "GET /video HTTP/1.1\r\nHost: 127.0.0.1\r\n";

// A thousand strangers' heads that never end reach their deadline together, and the strangers
// hang up right about then, round after round: the deadline and the end of the stream meet on
// different threads. The server lives on and answers the page.
TEST(VideoServerUnderFlood, SurvivesAThousandHeadsReachingTheirDeadlineTogether) {
  const auto child = video_server_child(0, 300ms);
  ASSERT_EQ(test::flood_around_deadline(*child, kUnfinishedHead, 300ms), "running");
  const auto answer = fetch_video(child->port());
  ASSERT_TRUE(answer);
  EXPECT_TRUE(answer->starts_with("HTTP/1.1 200 OK\r\n")) << *answer;
}

// At the usual desktop limit of 1,024 open files, 1,100 idle strangers hold only a few of the
// server's handles: every request of the page is answered while they wait.
TEST(VideoServerUnderFlood, IdleStrangersAtTheUsualFileLimitDoNotStarveThePage) {
  const auto child = video_server_child(1024, 120s);
  test::IdleFlood flood(child->port(), 1100, kUnfinishedHead);
  ASSERT_EQ(flood.size(), 1100u);
  for (int call = 0; call < 7; ++call) {
    const auto answer = fetch_video(child->port());
    ASSERT_TRUE(answer) << "call " << call << " was not answered";
    EXPECT_TRUE(answer->starts_with("HTTP/1.1 200 OK\r\n")) << *answer;
  }
  EXPECT_EQ(child->state(), "running");
}

TEST(VideoServerPort, StartsOnceForConcurrentCallersAndNeverRetries) {
  VideoServerPort slot;
  std::atomic<int> starts = 0;
  std::vector<std::thread> callers;
  std::vector<std::optional<std::uint16_t>> seen(8);
  for (std::size_t i = 0; i < seen.size(); ++i) {
    callers.emplace_back([&, i] {
      seen[i] = slot.get_or_start([&] {
        ++starts;
        return std::optional<std::uint16_t>(4242);
      });
    });
  }
  for (auto& t : callers) t.join();
  EXPECT_EQ(starts, 1);
  for (const auto& port : seen) EXPECT_EQ(port, 4242);

  VideoServerPort failed;
  EXPECT_EQ(failed.get_or_start([] { return std::optional<std::uint16_t>(); }), std::nullopt);
  EXPECT_EQ(failed.get_or_start([] { return std::optional<std::uint16_t>(1); }), std::nullopt);
}

TEST(VideoUrl, NamesTheLoopbackPortOrFails) {
  EXPECT_EQ(video_url(5123, "/video"), "http://127.0.0.1:5123/video");
  EXPECT_EQ(video_url(5123, "/coop-video"), "http://127.0.0.1:5123/coop-video");
  try {
    video_url(std::nullopt, "/video");
    FAIL() << "no error";
  } catch (const VideoServerError& e) {
    EXPECT_STREQ(e.what(), "video server failed to start");
  }
}

TEST(Animations, AreTwoDistinctMp4Files) {
  for (std::string_view video : {main_animation(), coop_animation()}) {
    ASSERT_GT(video.size(), 16u);
    EXPECT_EQ(video.substr(4, 8), "ftypisom");
    EXPECT_NE(video.find("moov"), std::string_view::npos);
  }
  EXPECT_NE(main_animation(), coop_animation());
}

}  // namespace
}  // namespace fernwick::media
