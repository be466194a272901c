/*
 * Runs a video server on a loopback port and compares its raw answers with the expected bytes,
 * heads included. The server works on its own thread, while the test thread connects, sends a
 * request and reads until the connection closes. The helpers build requests and the usual answers,
 * so most cases are one table row. The later tests leave the tables and control how the bytes
 * arrive: in pieces, near the size limit, cut off or stalled.
 */
#include "media/video_connection.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <boost/asio/io_context.hpp>
#include <boost/asio/write.hpp>

#include "media/video_server.h"
#include "support/log_capture.h"
#include "support/raw_client.h"
#include "support/temp_home.h"

namespace fernwick::media {
namespace {

namespace asio = boost::asio;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The byte at position i is the letter i % 26, so a wrong offset shows in the content. Positions 2
// to 5, for example, are "cdef".
std::string pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + i % 26);
  return bytes;
}

// The sizes, 1000 and 16 bytes, are the totals used in the range cases below.
const std::string kMainVideo = pattern(1000);
const std::string kCoopVideo = "COOP-VIDEO-BYTES";
const std::string kNotFound =
    "HTTP/1.1 404 Not Found\r\nContent-Type: text/plain; charset=utf-8\r\n"
    "Content-Length: 9\r\nConnection: close\r\n\r\nNot found";

// The whole answer to a request without a usable range. It still announces that byte ranges are
// accepted.
std::string ok(std::string_view type, std::string_view body) {
  return fmt::format(
      "HTTP/1.1 200 OK\r\nContent-Type: {}\r\nAccept-Ranges: bytes\r\nContent-Length: {}\r\n"
      "Connection: close\r\n\r\n{}",
      type, body.size(), body);
}

// Both ends are inclusive, so the length is last - first + 1: bytes 12 to 15 of 16 give a length
// of 4. The caller must keep last below the size of whole, since the length is not cut to fit.
std::string partial(std::string_view type, std::size_t first, std::size_t last,
                    std::string_view whole) {
  return fmt::format(
      "HTTP/1.1 206 Partial Content\r\nContent-Type: {}\r\nAccept-Ranges: bytes\r\n"
      "Content-Length: {}\r\nContent-Range: bytes {}-{}/{}\r\nConnection: close\r\n\r\n{}",
      type, last - first + 1, first, last, whole.size(), whole.substr(first, last - first + 1));
}

// No body follows, and the star in Content-Range stands in place of a range, leaving just the
// total size.
std::string unsatisfiable(std::string_view type, std::size_t total) {
  return fmt::format(
      "HTTP/1.1 416 Range Not Satisfiable\r\nContent-Type: {}\r\nAccept-Ranges: bytes\r\n"
      "Content-Length: 0\r\nContent-Range: bytes */{}\r\nConnection: close\r\n\r\n",
      type, total);
}

// A running video server over a temporary media folder, driven by raw byte exchanges.
class VideoServerTest : public test::TempHomeTest {
 protected:
  void SetUp() override {
    media_ = home() / ".fernwick" / "media";
    fs::create_directories(media_);
    std::ofstream(media_ / "My Clip.MP4", std::ios::binary) << "0123456789";
    std::ofstream(media_ / "notes.txt", std::ios::binary) << "hello";
    // Opening the stream is enough to create the file with no content, which the empty-file cases
    // need.
    std::ofstream(media_ / "empty.png", std::ios::binary);
    // Lies just outside the media folder, so a name that escapes the folder would reach a real
    // file.
    std::ofstream(home() / ".fernwick" / "common.json") << "{\"secret\":1}";
    VideoServerOptions options;
    options.media_dir = [dir = media_] { return dir; };
    options.videos = {kMainVideo, kCoopVideo};
    // The virtual call is made in SetUp, when the object is complete, so a derived fixture's value
    // is used. In a constructor of this class it would not be.
    options.head_timeout = head_timeout();
    // The port is known before the thread starts, and a failed start ends SetUp without a thread.
    const auto port = start_video_server(io_.get_executor(), std::move(options));
    ASSERT_TRUE(port);
    port_ = *port;
    thread_ = std::thread([this] { io_.run(); });
  }
  void TearDown() override {
    // Stopping comes first: run would otherwise stay in its wait for connections and join would
    // never return. The thread may be missing after a failed SetUp, hence the joinable check.
    io_.stop();
    if (thread_.joinable()) thread_.join();
  }
  virtual std::chrono::steady_clock::duration head_timeout() const { return 30s; }

  std::string host() const { return fmt::format("127.0.0.1:{}", port_); }
  // Adds the matching Host header and the closing blank line. Each extra header must bring its own
  // \r\n, or the blank line's \r\n merely ends that header and the head stays open.
  std::string request(std::string_view method, std::string_view target,
                      std::string_view headers = "") const {
    return fmt::format("{} {} HTTP/1.1\r\nHost: {}\r\n{}\r\n", method, target, host(), headers);
  }
  std::string exchange(std::string_view bytes) const { return test::exchange(port_, bytes); }

  fs::path media_;
  asio::io_context io_;
  std::thread thread_;
  std::uint16_t port_ = 0;
};

TEST_F(VideoServerTest, AnswersRangesHeadAndRefusalsByteForByte) {
  struct Case {
    std::string name, request, expected;
  };
  // The answers are written out in full here, so a mistake in the helpers above cannot hide one in
  // the server. HEAD gives the same head as GET, with the length of the body that is left out. A
  // Host that is absent, foreign or has another port gets 403, even for a path that exists.
  // "bytes=-4" of 16 bytes is 12 to 15.
  const std::vector<Case> cases = {
      {"206 for a closed range", request("GET", "/video", "Range: bytes=2-5\r\n"),
       "HTTP/1.1 206 Partial Content\r\nContent-Type: video/mp4\r\nAccept-Ranges: bytes\r\n"
       "Content-Length: 4\r\nContent-Range: bytes 2-5/1000\r\nConnection: close\r\n\r\ncdef"},
      {"416 for a reversed range", request("GET", "/video", "Range: bytes=100-50\r\n"),
       "HTTP/1.1 416 Range Not Satisfiable\r\nContent-Type: video/mp4\r\nAccept-Ranges: bytes\r\n"
       "Content-Length: 0\r\nContent-Range: bytes */1000\r\nConnection: close\r\n\r\n"},
      {"HEAD has the head only", request("HEAD", "/video"),
       "HTTP/1.1 200 OK\r\nContent-Type: video/mp4\r\nAccept-Ranges: bytes\r\n"
       "Content-Length: 1000\r\nConnection: close\r\n\r\n"},
      {"HEAD of a range", request("HEAD", "/coop-video", "Range: bytes=-4\r\n"),
       "HTTP/1.1 206 Partial Content\r\nContent-Type: video/mp4\r\nAccept-Ranges: bytes\r\n"
       "Content-Length: 4\r\nContent-Range: bytes 12-15/16\r\nConnection: close\r\n\r\n"},
      {"foreign Host", "GET /video HTTP/1.1\r\nHost: evil.example:80\r\n\r\n",
       "HTTP/1.1 403 Forbidden\r\nContent-Type: text/plain; charset=utf-8\r\n"
       "Content-Length: 9\r\nConnection: close\r\n\r\nForbidden"},
      {"Host with another port", "GET /video HTTP/1.1\r\nHost: 127.0.0.1:1\r\n\r\n",
       "HTTP/1.1 403 Forbidden\r\nContent-Type: text/plain; charset=utf-8\r\n"
       "Content-Length: 9\r\nConnection: close\r\n\r\nForbidden"},
      {"no Host", "GET /video HTTP/1.0\r\n\r\n",
       "HTTP/1.1 403 Forbidden\r\nContent-Type: text/plain; charset=utf-8\r\n"
       "Content-Length: 9\r\nConnection: close\r\n\r\nForbidden"},
      {"traversal name", request("GET", "/media/..%2Fcommon.json"),
       "HTTP/1.1 404 Not Found\r\nContent-Type: text/plain; charset=utf-8\r\n"
       "Content-Length: 9\r\nConnection: close\r\n\r\nNot found"},
      {"NUL in the name", request("GET", "/media/notes.txt%00.png"), kNotFound},
      {"empty request", "GET\r\n\r\n",
       "HTTP/1.1 400 Bad Request\r\nContent-Type: text/plain; charset=utf-8\r\n"
       "Content-Length: 13\r\nConnection: close\r\n\r\nEmpty request"},
  };
  for (const Case& c : cases) EXPECT_EQ(exchange(c.request), c.expected) << c.name;
}

TEST_F(VideoServerTest, RoutesVideosAndMediaFiles) {
  struct Case {
    std::string name, request, expected;
  };
  // A range that is ignored leads to the whole video with 200, while "bytes=0-" covers just as
  // much but is answered with 206. Methods and paths must match exactly, so "get" and a trailing
  // slash give 404. An empty file is served as 200 with length 0, but a range on it gives 416 with
  // a total of 0.
  const std::vector<Case> cases = {
      {"whole video", request("GET", "/video"), ok("video/mp4", kMainVideo)},
      {"query ignored", request("GET", "/video?x=1"), ok("video/mp4", kMainVideo)},
      {"co-op video", request("GET", "/coop-video"), ok("video/mp4", kCoopVideo)},
      {"open range is 206", request("GET", "/video", "Range: bytes=0-\r\n"),
       partial("video/mp4", 0, 999, kMainVideo)},
      {"suffix range", request("GET", "/video", "Range: bytes=-500\r\n"),
       partial("video/mp4", 500, 999, kMainVideo)},
      {"zero suffix", request("GET", "/video", "Range: bytes=-0\r\n"),
       unsatisfiable("video/mp4", 1000)},
      {"long suffix", request("GET", "/coop-video", "Range: bytes=-100\r\n"),
       partial("video/mp4", 0, 15, kCoopVideo)},
      {"first of two ranges", request("GET", "/video", "Range: bytes=0-99,200-299\r\n"),
       partial("video/mp4", 0, 99, kMainVideo)},
      {"end past the end", request("GET", "/coop-video", "Range: bytes=10-5000\r\n"),
       partial("video/mp4", 10, 15, kCoopVideo)},
      {"other unit", request("GET", "/coop-video", "Range: items=0-5\r\n"),
       ok("video/mp4", kCoopVideo)},
      {"capital unit", request("GET", "/coop-video", "Range: Bytes=0-5\r\n"),
       ok("video/mp4", kCoopVideo)},
      {"letter for a number", request("GET", "/coop-video", "Range: bytes=a-5\r\n"),
       ok("video/mp4", kCoopVideo)},
      {"padded capital header", request("GET", "/coop-video", "RANGE:   bytes=0-3  \r\n"),
       partial("video/mp4", 0, 3, kCoopVideo)},
      {"POST", request("POST", "/video"), kNotFound},
      {"lower-case get", request("get", "/video"), kNotFound},
      {"trailing slash", request("GET", "/coop-video/"), kNotFound},
      {"bare media", request("GET", "/media"), kNotFound},
      {"root", request("GET", "/"), kNotFound},
      {"media file", request("GET", "/media/My%20Clip.MP4?v=17"), ok("video/mp4", "0123456789")},
      {"media range", request("GET", "/media/My%20Clip.MP4", "Range: bytes=3-4\r\n"),
       partial("video/mp4", 3, 4, "0123456789")},
      {"media HEAD", request("HEAD", "/media/notes.txt"),
       "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nAccept-Ranges: bytes\r\n"
       "Content-Length: 5\r\nConnection: close\r\n\r\n"},
      {"unknown type", request("GET", "/media/notes.txt"), ok("application/octet-stream", "hello")},
      {"empty file", request("GET", "/media/empty.png"), ok("image/png", "")},
      {"range on empty file", request("GET", "/media/empty.png", "Range: bytes=0-\r\n"),
       unsatisfiable("image/png", 0)},
      {"empty media name", request("GET", "/media/"), kNotFound},
      {"dot-dot name", request("GET", "/media/.."), kNotFound},
      {"hidden name", request("GET", "/media/.hidden"), kNotFound},
      {"sub folder", request("GET", "/media/sub%2Ffile.png"), kNotFound},
      {"missing file", request("GET", "/media/none.png"), kNotFound},
  };
  // Each exchange is a connection of its own, since the server closes after one answer.
  for (const Case& c : cases) EXPECT_EQ(exchange(c.request), c.expected) << c.name;
}

TEST_F(VideoServerTest, PutsAHeadTogetherFromPiecesAndUpToItsLimit) {
  {
    asio::io_context io;
    auto socket = test::connect_loopback(io, port_);
    const std::string whole = request("GET", "/coop-video");
    // Seven bytes at a time can split the blank line that ends the head. With a five-digit port
    // the request has 51 bytes: seven pieces make 49, and the final \r\n arrives alone in the
    // eighth.
    for (std::size_t at = 0; at < whole.size(); at += 7) {
      asio::write(socket, asio::buffer(whole.substr(at, 7)));
      // The pause makes it likely that the server reads the pieces separately and not as one
      // block.
      std::this_thread::sleep_for(2ms);
    }
    EXPECT_EQ(test::read_until_closed(socket), ok("video/mp4", kCoopVideo));
  }
  // A complete head of 8000 bytes is still read.
  std::string big = request("GET", "/coop-video", "X-Pad: ");
  // The request ends in one \r\n after the unfinished X-Pad line. The padding and a line end go in
  // before it, so the size n becomes n + (8000 - n - 2) + 2 = 8000. With a five-digit port n is
  // 58, which gives 7940 letters.
  big.insert(big.size() - 2, std::string(8000 - big.size() - 2, 'p') + "\r\n");
  big.resize(8000 - 2);
  big += "\r\n";
  // These two checks guard the arithmetic above: the head must have the intended size and still
  // end in a blank line.
  ASSERT_EQ(big.size(), 8000u);
  ASSERT_TRUE(big.ends_with("\r\n\r\n"));
  EXPECT_EQ(exchange(big), ok("video/mp4", kCoopVideo));
}

TEST_F(VideoServerTest, GivesUpSilentlyOnHeadsThatNeverEnd) {
  test::LogCapture logs;
  // The first line takes 21 bytes, so a cut at 30 falls inside the Host line. A client that leaves
  // with an unfinished head gets no answer, and nothing is logged.
  EXPECT_EQ(test::exchange_and_close(port_, request("GET", "/video").substr(0, 30)), "");
  // Has to come before the next request, whose error goes into the same capture.
  EXPECT_TRUE(logs.records().empty());

  // 21 bytes of request line, 3 of "X: " and 8200 letters make 8224, which is more than 8192, and
  // no blank line has come by then.
  const std::string endless = "GET /video HTTP/1.1\r\nX: " + std::string(8200, 'x');
  EXPECT_EQ(exchange(endless), "");
  const auto records = logs.records();
  // Stops the test if the count is wrong, since the next lines read the first record.
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].level, "error");
  EXPECT_EQ(records[0].target, "Fernwick::util::video_server");
  EXPECT_EQ(records[0].text, "Video server: request head exceeds 8192 bytes");
}

// The same server with a short limit for the head, so the stalled connection ends soon. The other
// tests keep 30 seconds and do not run into it.
class VideoServerTimeoutTest : public VideoServerTest {
 protected:
  std::chrono::steady_clock::duration head_timeout() const override { return 100ms; }
};

TEST_F(VideoServerTimeoutTest, ClosesAConnectionWhoseHeadStalls) {
  asio::io_context io;
  auto socket = test::connect_loopback(io, port_);
  // Sends the request line and then nothing, while the socket stays open. The client does not end
  // the exchange, so it is up to the server to close, and it does so without an answer.
  asio::write(socket, asio::buffer(std::string("GET /video HTTP/1.1\r\n")));
  // Without the time-out this read would wait for ever.
  EXPECT_EQ(test::read_until_closed(socket), "");
}

}  // namespace
}  // namespace fernwick::media
