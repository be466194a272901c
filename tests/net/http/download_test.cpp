/*
 * Downloads from a fake HTTP server into a temporary folder and checks the returned result or
 * failure, the bytes at the target and the names left in its folder. The fixture registers two
 * ready answers, and fetch() runs one request to its end; tests add paths that cut, stall, drop or
 * redirect. Several failure tests first put a short "stale" file at the target, so that a lost or
 * half replaced file shows up as well as a leftover temporary one.
 */
#include "net/http/download.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "net/http/host_map.h"
#include "net/http/sha1.h"
#include "support/fake_http_server.h"
#include "support/files.h"
#include "support/run_async.h"
#include "support/temp_home.h"
#include "support/wait_until.h"

namespace fernwick::net::http {
namespace {

using namespace std::chrono_literals;
using test::FakeHttpServer;
using test::FakeResponse;
using test::read_file;
using test::run_async;
using DownloadKind = DownloadFailure::Kind;
namespace fs = std::filesystem;

// Directory iteration has no fixed order, so the names are sorted before they are compared with a
// literal list. The folder must exist, because the iterator throws otherwise.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::ranges::sort(names);
  return names;
}

// The members are destroyed in reverse order, so client_ goes while server_ still stands; keep the
// server declared first.
class Download : public test::TempHomeTest {
 protected:
  Download() {
    body_ = std::string(300000, 'a');
    // Every seventh byte varies, giving a pattern that repeats after 182 bytes: offset 7 holds
    // 'h', offset 28 holds 'c'. The 10000-byte chunks of /big are no multiple of that, so two
    // chunks in the wrong order would change both the content and the digest.
    for (std::size_t i = 0; i < body_.size(); i += 7) body_[i] = static_cast<char>('a' + i % 26);
    sha1_ = sha1_hex(body_);
    server_.on("GET", "/file").reply(FakeResponse::file(FERNWICK_TEST_DATA "/data/abc.txt"));
    server_.on("GET", "/big").reply(FakeResponse::text(200, body_).chunked(10000));
  }

  // Blocks until the download has ended. A timeout of zero becomes 20 s, so a transfer that hangs
  // turns into a failure; a test that sets its own, such as 500 ms, keeps it.
  std::expected<DownloadResult, DownloadFailure> fetch(DownloadRequest request) {
    if (request.timeout == 0ms) request.timeout = 20s;
    return run_async(download_to_file(client_, std::move(request)));
  }

  // The constructor does not create this folder. Tests that download without calling
  // create_directories first therefore depend on the download making the missing parents.
  fs::path folder() const { return home() / "libraries" / "deep"; }

  FakeHttpServer server_;
  HttpClient client_;
  std::string body_;
  std::string sha1_;
};

TEST_F(Download, StreamsIntoPlaceAndHashesOnTheWay) {
  // The callback receives the size of each new piece, not a running total, so the pieces are added
  // up and the sum must equal the file size.
  std::atomic<std::uint64_t> progress = 0;
  std::optional<std::uint64_t> announced;
  auto result =
      fetch({.url = server_.url("/file"),
             .target = folder() / "abc.txt",
             .expected_sha1 = "a9993e364706816aba3e25717850c26c9cd0d89d",
             .on_head = [&](const ResponseHead& head) { announced = head.content_length; },
             .on_progress = [&](std::uint64_t n) { progress += n; }});

  ASSERT_TRUE(result) << result.error().message;
  EXPECT_EQ(result->status, 200);
  EXPECT_EQ(result->size, 3u);
  EXPECT_EQ(result->sha1, "a9993e364706816aba3e25717850c26c9cd0d89d");
  EXPECT_EQ(read_file(folder() / "abc.txt"), "abc");
  EXPECT_EQ(progress.load(), 3u);
  EXPECT_EQ(announced, 3u);
  // A single name also proves that no temporary file stayed behind after success.
  EXPECT_EQ(names_in(folder()), std::vector<std::string>{"abc.txt"});
}

// Hex digits are compared without regard to case: all capitals and a mixture both match the
// lower-case digest that the download computes.
TEST_F(Download, APublishedDigestMatchesInEitherCase) {
  for (const char* published :
       {"A9993E364706816ABA3E25717850C26C9CD0D89D", "a9993E364706816aba3e25717850c26c9cd0d89d"}) {
    auto result = fetch(
        {.url = server_.url("/file"), .target = folder() / "abc.txt", .expected_sha1 = published});
    ASSERT_TRUE(result) << published << ": " << result.error().message;
  }
  // Ignoring case must not loosen the check: the first digest lacks its last digit and has 39, the
  // second starts with G, which is no hex digit.
  for (const char* other :
       {"a9993e364706816aba3e25717850c26c9cd0d89", "G9993e364706816aba3e25717850c26c9cd0d89d"})
    EXPECT_FALSE(fetch(
        {.url = server_.url("/file"), .target = folder() / "abc.txt", .expected_sha1 = other}))
        << other;
}

TEST_F(Download, ReplacesAnExistingFileAndTakesChunkedBodies) {
  fs::create_directories(folder());
  // The old file is longer than the new body, 999999 bytes against 300000. Writing over it without
  // truncating would leave a tail of x and fail the comparison below.
  std::ofstream(folder() / "big.bin") << std::string(999999, 'x');
  auto result =
      fetch({.url = server_.url("/big"), .target = folder() / "big.bin", .expected_sha1 = sha1_});
  ASSERT_TRUE(result) << result.error().message;
  EXPECT_EQ(read_file(folder() / "big.bin"), body_);
  EXPECT_EQ(names_in(folder()), std::vector<std::string>{"big.bin"});
}

// Breaks the transfer at different stages, from a connection that gives no answer to a complete
// body with the wrong digest. In all of them the earlier file must survive.
TEST_F(Download, LeavesTheTargetAsItWasWhenItFails) {
  server_.on("GET", "/404").reply(FakeResponse::text(404, std::string(100000, 'e')));
  server_.on("GET", "/cut").reply(FakeResponse::text(200, body_).cut_after(150000));
  server_.on("GET", "/drop").reply(FakeResponse::drop());
  server_.on("GET", "/slow").reply(FakeResponse::text(200, body_).stall_after(1000, 5s));
  struct Case {
    std::string path;
    std::string sha1;
    DownloadKind kind;
    std::uint16_t status;
  };
  // The status is what had arrived before the failure: /cut, /slow and the mismatch had already
  // received 200, while /drop never got a status line and reports 0.
  const Case cases[] = {
      {"/big", std::string(40, '0'), DownloadKind::Mismatch, 200},
      {"/404", "", DownloadKind::Status, 404},
      {"/cut", "", DownloadKind::Receive, 200},
      {"/drop", "", DownloadKind::Transport, 0},
      {"/slow", "", DownloadKind::Timeout, 200},
  };
  for (const auto& c : cases) {
    fs::create_directories(folder());
    // Written anew for each case, so that damage done by one case cannot carry over into the next.
    std::ofstream(folder() / "target.bin") << "stale";
    // The 500 ms limit is far below the 5 s stall of /slow, so that case ends by its timeout
    // before the rest of the body is sent.
    auto result = fetch({.url = server_.url(c.path),
                         .target = folder() / "target.bin",
                         .expected_sha1 = c.sha1,
                         .timeout = 500ms});
    ASSERT_FALSE(result) << c.path;
    EXPECT_EQ(result.error().kind, c.kind) << c.path << ": " << result.error().message;
    EXPECT_EQ(result.error().status, c.status) << c.path;
    // No temporary file is left beside it, and the file that was there is not lost.
    EXPECT_EQ(names_in(folder()), std::vector<std::string>{"target.bin"}) << c.path;
    EXPECT_EQ(read_file(folder() / "target.bin"), "stale") << c.path;
  }
  // Without an earlier file, nothing at all is left.
  auto result = fetch({.url = server_.url("/drop"), .target = folder() / "new.bin"});
  ASSERT_FALSE(result);
  // target.bin is still there from the loop above; what matters is that new.bin is absent.
  EXPECT_EQ(names_in(folder()), std::vector<std::string>{"target.bin"});
}

// A file being written has no name in its folder until it is whole and checked, so a process
// killed half-way through leaves nothing there; the earlier file stays as it was meanwhile.
TEST_F(Download, AFileHalfWrittenShowsNoNameUntilItIsInPlace) {
  // Half the body arrives, then a pause of 1 s. The watcher has to look at the folder within that
  // pause; later it could find the finished file and the test would fail.
  server_.on("GET", "/paused").reply(FakeResponse::text(200, body_).stall_after(150000, 1s));
  fs::create_directories(folder());
  std::ofstream(folder() / "paused.bin") << "stale";
  std::atomic<std::uint64_t> progress = 0;
  std::vector<std::string> seen_half_way;
  std::string earlier_half_way;
  // fetch() blocks this thread, so a second one looks at the folder meanwhile. It waits for 150000
  // bytes of progress, which is all that is sent before the pause.
  std::thread watcher([&] {
    test::wait_until([&] { return progress.load() >= 150000; });
    seen_half_way = names_in(folder());
    earlier_half_way = read_file(folder() / "paused.bin");
  });
  auto result = fetch({.url = server_.url("/paused"),
                       .target = folder() / "paused.bin",
                       .expected_sha1 = sha1_,
                       .on_progress = [&](std::uint64_t n) { progress += n; }});
  // Join before the first ASSERT: a failing ASSERT returns from the test, and destroying a
  // joinable std::thread terminates the process. The join also makes the watcher's plain variables
  // readable here.
  watcher.join();
  ASSERT_TRUE(result) << result.error().message;
  EXPECT_EQ(seen_half_way, std::vector<std::string>{"paused.bin"});
  EXPECT_EQ(earlier_half_way, "stale");
  EXPECT_EQ(read_file(folder() / "paused.bin"), body_);
  EXPECT_EQ(names_in(folder()), std::vector<std::string>{"paused.bin"});
}

// The failure carries the count of bytes received up to the break, and it must agree with the sum
// of the progress calls: 150000 of 300000.
TEST_F(Download, ReportsWhatWasWrittenBeforeABreak) {
  server_.on("GET", "/cut").reply(FakeResponse::text(200, body_).cut_after(150000));
  std::atomic<std::uint64_t> progress = 0;
  auto result = fetch({.url = server_.url("/cut"),
                       .target = folder() / "t",
                       .on_progress = [&](std::uint64_t n) { progress += n; }});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().received, 150000u);
  EXPECT_EQ(progress.load(), 150000u);
}

// Through a host map the client follows redirects itself, one transfer a hop: the file is made
// once, by the final answer, and a chain that ends nowhere leaves nothing behind.
TEST_F(Download, FollowsMappedRedirectsIntoOneFile) {
  FakeHttpServer mirror;
  // The Location is relative, so the next hop must stay on the mirror. /big exists on server_ too
  // with the same content.
  mirror.on("GET", "/old").reply(FakeResponse::status_only(302).with_header("Location", "/big"));
  mirror.on("GET", "/big").reply(FakeResponse::text(200, body_).chunked(10000));
  mirror.on("GET", "/loop").reply(FakeResponse::status_only(302).with_header("Location", "/loop"));
  // Names under .invalid never resolve, so these requests can succeed through the map alone.
  auto map = HostMap::parse("https://files.example.invalid=" + mirror.url(""));
  ASSERT_TRUE(map) << map.error();
  const HttpClient mapped({.host_map = std::make_shared<const HostMap>(std::move(*map))});

  auto moved = run_async(download_to_file(mapped, {.url = "https://files.example.invalid/old",
                                                   .target = folder() / "moved.bin",
                                                   .expected_sha1 = sha1_}));
  ASSERT_TRUE(moved) << moved.error().message;
  EXPECT_EQ(read_file(folder() / "moved.bin"), body_);
  auto looping = run_async(download_to_file(
      mapped, {.url = "https://files.example.invalid/loop", .target = folder() / "loop.bin"}));
  ASSERT_FALSE(looping);
  // A redirect loop counts as a transport failure, not as a bad status, although each hop did
  // answer 302.
  EXPECT_EQ(looping.error().kind, DownloadKind::Transport);
  EXPECT_EQ(names_in(folder()), std::vector<std::string>{"moved.bin"});
}

// Makes a repeatable body with a xorshift generator: equal sizes give equal bytes. The stream has
// no short period, so a lost or swapped piece changes the result.
std::string long_body(std::size_t size) {
  std::string body(size, '\0');
  // The starting state must not be zero, since shifts and xors of zero stay zero and the body
  // would be all null bytes.
  std::uint64_t x = 88172645463325252ull;
  for (auto& c : body) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    // Keeps the low eight bits of the 64-bit state.
    c = static_cast<char>(x);
  }
  return body;
}

// Long bodies are written and hashed beside the transfer thread: announced or chunked (where
// the hand-over begins mid-body), the file in place holds every byte in order and its digest.
TEST_F(Download, LongBodiesArriveWholeAndChecked) {
  const std::string body = long_body(20u << 20);
  const std::string sha1 = sha1_hex(body);
  server_.on("GET", "/announced").reply(FakeResponse::text(200, body));
  server_.on("GET", "/chunked").reply(FakeResponse::text(200, body).chunked(100000));
  // Both rounds use the same target, so the second also replaces the file left by the first.
  for (const char* path : {"/announced", "/chunked"}) {
    std::atomic<std::uint64_t> progress = 0;
    auto result = fetch({.url = server_.url(path),
                         .target = folder() / "long.bin",
                         .expected_sha1 = sha1,
                         .on_progress = [&](std::uint64_t n) { progress += n; }});
    ASSERT_TRUE(result) << path << ": " << result.error().message;
    EXPECT_EQ(result->size, body.size()) << path;
    EXPECT_EQ(result->sha1, sha1) << path;
    // Compared inside EXPECT_TRUE, so a failure prints the path instead of two strings of 20 MiB.
    EXPECT_TRUE(read_file(folder() / "long.bin") == body) << path;
    EXPECT_EQ(progress.load(), body.size()) << path;
    EXPECT_EQ(names_in(folder()), std::vector<std::string>{"long.bin"}) << path;
  }
}

// A long body that fails half-way, is abandoned half-way or runs past its limit leaves no
// temporary file and the earlier file as it was; past the limit nothing beyond it is written.
TEST_F(Download, ALongBodyThatFailsMidwayLeavesNothing) {
  const std::string body = long_body(8u << 20);
  server_.on("GET", "/long").reply(FakeResponse::text(200, body));
  server_.on("GET", "/cut").reply(FakeResponse::text(200, body).cut_after(5u << 20));
  // The stall begins after 3 MiB, the same count at which the abandoned callback below starts to
  // answer true. Its 10 s stay under the 20 s that fetch() sets, so the timeout cannot end this
  // case first.
  server_.on("GET", "/stall").reply(FakeResponse::text(200, body).stall_after(3u << 20, 10s));
  // Chunked, so no length is announced and the 2 MiB limit can be noticed only while the 8 MiB
  // body is arriving.
  server_.on("GET", "/unannounced").reply(FakeResponse::text(200, body).chunked(100000));
  constexpr std::uint64_t kLimit = 2u << 20;
  struct Case {
    std::string path;
    std::string sha1;
    std::uint64_t limit;
    bool abandon;
    DownloadKind kind;
  };
  const Case cases[] = {
      {"/long", std::string(40, '0'), kFileSizeCap, false, DownloadKind::Mismatch},
      {"/cut", "", kFileSizeCap, false, DownloadKind::Receive},
      {"/stall", "", kFileSizeCap, true, DownloadKind::Abandoned},
      {"/unannounced", "", kLimit, false, DownloadKind::TooLarge},
  };
  for (const auto& c : cases) {
    fs::create_directories(folder());
    std::ofstream(folder() / "target.bin") << "stale";
    std::atomic<std::uint64_t> progress = 0;
    auto result = fetch({.url = server_.url(c.path),
                         .target = folder() / "target.bin",
                         .expected_sha1 = c.sha1,
                         .size_limit = c.limit,
                         .abandoned = [&] { return c.abandon && progress >= (3u << 20); },
                         .on_progress = [&](std::uint64_t n) { progress += n; }});
    ASSERT_FALSE(result) << c.path;
    EXPECT_EQ(result.error().kind, c.kind) << c.path << ": " << result.error().message;
    // Neither the failure nor the progress calls may count a byte past the limit, even when the
    // piece that crosses it was partly within.
    if (c.limit == kLimit) {
      EXPECT_LE(result.error().received, kLimit) << c.path;
      EXPECT_LE(progress.load(), kLimit) << c.path;
    }
    EXPECT_EQ(names_in(folder()), std::vector<std::string>{"target.bin"}) << c.path;
    EXPECT_EQ(read_file(folder() / "target.bin"), "stale") << c.path;
  }
}

// A regular file stands where the target's parent folder should be, so the folder cannot be made.
// The server's count of zero shows that the failure came before a request went out.
TEST_F(Download, ReportsSetupFailuresWithoutSending) {
  fs::create_directories(home() / "blocked");
  std::ofstream(home() / "blocked" / "file") << "x";
  auto result =
      fetch({.url = server_.url("/file"), .target = home() / "blocked" / "file" / "inside.txt"});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, DownloadKind::Setup);
  EXPECT_EQ(server_.count(), 0u);
}

}  // namespace
}  // namespace fernwick::net::http
