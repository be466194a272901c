#include "media/video_server.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/io_context.hpp>

#include "media/animations.h"
#include "support/log_capture.h"
#include "support/raw_client.h"

namespace fernwick::media {
namespace {

namespace asio = boost::asio;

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
