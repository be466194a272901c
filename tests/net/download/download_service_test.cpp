/*
 * Runs download_all against a fake HTTP server and a temporary folder, then compares the result of
 * each job, the requests the server counted and what is left on disk. In the fixture, job()
 * derives size and digest from a body, service() wraps jobs in a policy with short pauses, and
 * run() drives the whole download and unwraps its results. A route must be registered on the
 * server before the run that asks for it. Tests that install a process-wide settings source clear
 * it again, so it does not leak into later tests. The plain tests check limits, defaults and
 * failure texts without a transfer.
 */
#include "net/download/download_service.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <limits>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "cancellation/cancellation_registry.h"
#include "net/http/download.h"
#include "net/http/http_client.h"
#include "net/http/sha1.h"
#include "net/http/shared_client.h"
#include "support/fake_http_server.h"
#include "support/files.h"
#include "support/run_async.h"
#include "support/wait_until.h"

namespace fernwick::net::download {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::FakeResponse;

// Every name in the folder tree, so a stray temporary file shows.
std::set<std::string> tree(const fs::path& root) {
  std::set<std::string> names;
  // recursive_directory_iterator throws on a missing folder, so a root that was never created
  // reads as an empty tree.
  if (!fs::exists(root)) return names;
  for (const auto& item : fs::recursive_directory_iterator(root)) {
    // Folders are listed as well as files, so "sub/b.txt" also brings "sub"; generic_string keeps
    // forward slashes on every platform.
    names.insert(fs::relative(item.path(), root).generic_string());
  }
  return names;
}

class DownloadServiceTest : public ::testing::Test {
 protected:
  // Size and digest come from the body given here, not from what the server will send. A test
  // makes a mismatch by registering a different body under the same name; no route is registered
  // here.
  DownloadJob job(const std::string& name, const std::string& body) {
    return {server_.url("/f/" + name), dir_ / name, net::http::sha1_hex(body), body.size()};
  }

  // The 1 ms pauses keep retries quick, and the 300 ms stall limit must stay above the delays that
  // tests expect to survive, such as 150 ms for slow.bin. policy.attempts keeps its default, on
  // which the count of five requests for a 503 depends.
  DownloadService service(std::vector<DownloadJob> jobs) {
    DownloadService s;
    s.jobs = std::move(jobs);
    s.concurrency = 4;
    s.policy.transport_pause = 1ms;
    s.policy.server_error_pause = 1ms;
    s.policy.stall_timeout = 300ms;
    return s;
  }

  // There are two levels of failure: the outer result is the run as a whole, and each element is
  // one job. If the run itself fails, this records it and returns an empty vector, so a caller's
  // at(0) throws instead of reading past the end.
  std::vector<DownloadResult> run(const DownloadService& s, SharedReporter reporter = nullptr) {
    auto results = test::run_async(download_all(s, std::move(reporter), std::nullopt, client_));
    EXPECT_TRUE(results) << results.error().what();
    return results ? *results : std::vector<DownloadResult>{};
  }

  test::FakeHttpServer server_;
  test::TempFolder root_{"download"};
  // Built from root_, so it must be declared after it. The folder is not created here, which lets
  // tests see that a download makes its own folders.
  fs::path dir_ = root_ / "game";
  net::http::HttpClient client_;
};

TEST_F(DownloadServiceTest, FetchesVerifiesAnswersInJobOrderAndSkipsVerifiedFilesLater) {
  const std::string slow(200000, 's');
  // The first job answers last, 150 ms late, while the others run beside it. Results gathered in
  // order of completion would put slow.bin behind a.txt and fail the path check below.
  server_.on("GET", "/f/slow.bin").reply(FakeResponse::text(200, slow).after(150ms));
  server_.on("GET", "/f/a.txt").reply(FakeResponse::text(200, "alpha"));
  server_.on("GET", "/f/sub/b.txt").reply(FakeResponse::text(200, "beta").chunked(2));
  server_.on("GET", "/f/nosize").reply(FakeResponse::text(200, "no size published"));
  DownloadJob unsized{server_.url("/f/nosize"), dir_ / "nosize", "", 0};
  DownloadJob not_fetched{"", dir_ / "absent", "", 7};
  auto s = service({job("slow.bin", slow), job("a.txt", "alpha"), job("sub/b.txt", "beta"), unsized,
                    not_fetched});

  const auto first = run(s);

  ASSERT_EQ(first.size(), 5u);
  for (std::size_t i = 0; i < first.size(); ++i) {
    ASSERT_TRUE(first[i]) << first[i].error().text();
    EXPECT_EQ(first[i]->path, s.jobs[i].path);
    // This holds for the "absent" job too: it ends as a success with status 200, although the tree
    // below shows that no file was written for it.
    EXPECT_EQ(first[i]->status, 200);
  }
  EXPECT_EQ(first[0]->verification, VerificationStatus::Ok);
  EXPECT_EQ(first[3]->verification, VerificationStatus::Unverified);
  EXPECT_EQ(test::read_file(dir_ / "sub" / "b.txt"), "beta");
  EXPECT_EQ(test::read_file(dir_ / "slow.bin"), slow);
  EXPECT_EQ(tree(dir_), (std::set<std::string>{"a.txt", "nosize", "slow.bin", "sub", "sub/b.txt"}));

  server_.clear_records();
  // The same jobs again, with the files now in place: no request may reach the server, not even
  // for "nosize", which was only ever Unverified.
  const auto second = run(s);

  EXPECT_EQ(server_.count(), 0u);
  ASSERT_EQ(second.size(), 5u);
  EXPECT_EQ(second[1]->verification, VerificationStatus::Ok);  // checked against its digest again
}

TEST_F(DownloadServiceTest, AFileOfTheRightSizeButWrongDigestIsFetchedAgain) {
  server_.on("GET", "/f/a.txt").reply(FakeResponse::text(200, "alpha"));
  // "ALPHA" has the same five bytes of length as "alpha", so a check by size alone would accept
  // it. Only the digest tells them apart and causes the one request counted below.
  test::write_file(dir_ / "a.txt", "ALPHA");

  const auto results = run(service({job("a.txt", "alpha")}));

  ASSERT_TRUE(results.at(0));
  EXPECT_EQ(server_.count("/f/a.txt"), 1u);
  EXPECT_EQ(test::read_file(dir_ / "a.txt"), "alpha");
}

// Services publish hexadecimal digests in either case; a file once verified stays verified.
TEST_F(DownloadServiceTest, AnUpperCaseDigestIsTheSameDigest) {
  server_.on("GET", "/f/a.txt").reply(FakeResponse::text(200, "alpha"));
  DownloadJob upper = job("a.txt", "alpha");
  // Digits pass through toupper unchanged, so only the letters a to f differ from what sha1_hex
  // returns. The first run compares this digest after a transfer, the second when it checks the
  // file already in place.
  std::ranges::transform(upper.sha1, upper.sha1.begin(), [](char c) { return std::toupper(c); });
  const auto s = service({upper});

  const auto first = run(s);
  ASSERT_TRUE(first.at(0)) << first.at(0).error().text();
  server_.clear_records();
  const auto second = run(s);
  ASSERT_TRUE(second.at(0));
  EXPECT_EQ(second[0]->verification, VerificationStatus::Ok);
  EXPECT_EQ(server_.count(), 0u);
}

TEST_F(DownloadServiceTest, BrokenAndStalledBodiesAreFetchedAgainFromTheStart) {
  const std::string body(100000, 'x');
  // Replies are used in order: the first attempt breaks after 40000 of 100000 bytes and the second
  // gets the whole body. If the second attempt appended to what the first had written, the file
  // would hold 140000 bytes.
  server_.on("GET", "/f/cut.bin")
      .reply(FakeResponse::text(200, body).cut_after(40000))
      .reply(FakeResponse::text(200, body));
  // The server goes silent for 3 s after 1000 bytes, ten times the 300 ms stall limit, so the
  // client gives up on this attempt long before the server resumes.
  server_.on("GET", "/f/stall.bin")
      .reply(FakeResponse::text(200, body).stall_after(1000, 3s))
      .reply(FakeResponse::text(200, body));
  auto s = service({job("cut.bin", body), job("stall.bin", body)});
  std::vector<std::string> events;
  auto reporter = std::make_shared<ProgressReporter>([&](std::string payload) {
    events.push_back(std::move(payload));
    return true;
  });

  const auto results = run(s, reporter);

  ASSERT_TRUE(results.at(0)) << results[0].error().text();
  ASSERT_TRUE(results.at(1)) << results[1].error().text();
  EXPECT_EQ(server_.count("/f/cut.bin"), 2u);
  EXPECT_EQ(server_.count("/f/stall.bin"), 2u);
  EXPECT_EQ(test::read_file(dir_ / "cut.bin"), body);
  EXPECT_EQ(test::read_file(dir_ / "stall.bin"), body);
  EXPECT_EQ(tree(dir_), (std::set<std::string>{"cut.bin", "stall.bin"}));
  // Progress went back by the broken attempts: it ends at exactly the bytes kept.
  EXPECT_EQ(reporter->snapshot().current_value, 2 * body.size());
  // The verifying phase counts files, hence a maximum of 2 for two jobs; the amount checked above
  // is in bytes, 200000 for both bodies.
  EXPECT_EQ(events.front(),
            R"({"max_value":2,"current_value":0,"phase":"verifying","current_item":null})");
  EXPECT_EQ(events.back(), "null");
}

TEST_F(DownloadServiceTest, AWrongDigestFailsWithItsTextAndLeavesNoFile) {
  // "tampered" is 8 bytes where the job published 5. That is within the margin body_limit allows,
  // so the transfer completes and the failure is one of verification, not of download.
  server_.on("GET", "/f/a.txt").reply(FakeResponse::text(200, "tampered"));
  test::write_file(dir_ / "a.txt", "old");  // a stale file of the wrong size goes too

  const auto results = run(service({job("a.txt", "alpha")}));

  ASSERT_FALSE(results.at(0));
  EXPECT_EQ(results[0].error().text(), "Verification failed for " + (dir_ / "a.txt").string() +
                                           ": (verification: FAILED) Status: 200\n");
  // A wrong digest is final: unlike a broken body or a 5xx status, it is not asked for again.
  EXPECT_EQ(server_.count("/f/a.txt"), 1u);
  EXPECT_TRUE(tree(dir_).empty());
}

TEST_F(DownloadServiceTest, AttemptsEndByStatusKind) {
  server_.on("GET", "/f/busy").reply(FakeResponse::status_only(503));
  server_.on("GET", "/f/gone").reply(FakeResponse::status_only(404));
  server_.on("GET", "/f/flaky")
      .reply(FakeResponse::status_only(500))
      .reply(FakeResponse::text(200, "ok"));
  server_.on("GET", "/f/dropped").reply(FakeResponse::drop()).reply(FakeResponse::text(200, "ok"));
  // Nothing listens on this port, so no HTTP status ever arrives; the report then carries 400 in
  // its place, as the last text check shows.
  DownloadJob unreachable{"http://127.0.0.1:" + std::to_string(test::refused_port()) + "/x",
                          dir_ / "x", "", 0};
  auto s = service(
      {job("busy", "b"), job("gone", "g"), job("flaky", "ok"), job("dropped", "ok"), unreachable});
  test::write_file(dir_ / "busy", "keep me");  // a failed job never truncates what is there

  const auto results = run(s);

  ASSERT_EQ(results.size(), 5u);
  const auto text = [&](std::size_t i, int status) {
    return "Download failed for " + s.jobs[i].path.string() +
           ": (verification: unverified) Status: " + std::to_string(status) + "\n";
  };
  ASSERT_FALSE(results[0]);
  EXPECT_EQ(results[0].error().text(), text(0, 503));
  // 503 is retried until the attempts run out, five with the default policy, while the 404 below
  // ends its job after one request.
  EXPECT_EQ(server_.count("/f/busy"), 5u);
  // The old file outlives a failed download, whereas a body that arrives whole with a wrong digest
  // takes the old file with it, as in the test before.
  EXPECT_EQ(test::read_file(dir_ / "busy"), "keep me");
  ASSERT_FALSE(results[1]);
  EXPECT_EQ(results[1].error().text(), text(1, 404));
  EXPECT_EQ(server_.count("/f/gone"), 1u);
  EXPECT_TRUE(results[2]);
  EXPECT_TRUE(results[3]);  // a connection closed without an answer is tried again
  ASSERT_FALSE(results[4]);
  EXPECT_EQ(results[4].error().text(), text(4, 400));
  EXPECT_FALSE(fs::exists(dir_ / "x"));
}

TEST_F(DownloadServiceTest, JobsSharingATargetWriteItOnce) {
  // The 50 ms delay keeps the first transfer under way while the other jobs start, so they must
  // join a running download and cannot simply find a finished file.
  server_.on("GET", "/f/obj").reply(FakeResponse::text(200, "shared object").after(50ms));
  const DownloadJob shared = job("obj", "shared object");
  // The same target written another way is the same target.
  DownloadJob dotted = shared;
  // fs::path compares element by element, so this path is unequal to the shared one although both
  // name the same file. Targets have to be normalised before they are compared.
  dotted.path = dir_ / "." / "obj";

  const auto results = run(service({shared, shared, dotted, shared}));

  ASSERT_EQ(results.size(), 4u);
  for (const auto& result : results) EXPECT_TRUE(result);
  EXPECT_EQ(server_.count("/f/obj"), 1u);
}

TEST_F(DownloadServiceTest, CancelStopsTheRunAndLeavesNoPartialFile) {
  const std::string body(400000, 'c');
  server_.on("GET", "/f/big").reply(FakeResponse::text(200, body).stall_after(100000, 5s));
  server_.on("GET", "/f/later").reply(FakeResponse::text(200, "later"));
  auto s = service({job("big", body), job("later", "later")});
  // With one place, "later" has to wait behind "big", so a request for it would prove that the run
  // went on after the cancel.
  s.concurrency = 1;
  // Far longer than the server's 5 s silence, so the stall limit cannot end the transfer and only
  // the cancel can.
  s.policy.stall_timeout = 60s;
  // The id must be registered before the page thread starts, because cancel_operation names the
  // run by that id alone.
  cancellation::CancelRegistration registration("install-1");
  auto reporter = std::make_shared<ProgressReporter>([](const std::string&) { return true; });
  // The first bytes counted show the transfer writing; then the page cancels.
  std::thread page([&] {
    test::wait_until([&] { return reporter->snapshot().current_value > 0; });
    cancellation::cancel_operation("install-1");
  });

  const auto outcome = test::run_async(download_all(s, reporter, registration.token(), client_));
  // Join before the first ASSERT: a failing ASSERT returns from the test, and destroying a thread
  // that is still joinable terminates the program.
  page.join();

  // A cancel fails the run as a whole, so there is no list of results for single jobs to look at.
  ASSERT_FALSE(outcome);
  EXPECT_STREQ(outcome.error().what(), "Download cancelled");
  EXPECT_EQ(server_.count("/f/later"), 0u);
  EXPECT_TRUE(tree(dir_).empty());
}

// A server that sends more than the job published is stopped at the published size and a
// margin: the file fails at once (asking again would bring the same), nothing stays on disk,
// and a file already there is left as it was.
TEST_F(DownloadServiceTest, ABodyLongerThanPublishedFailsTheFileAtItsLimit) {
  // Pieces of 65536 bytes against a limit of 1000 + 1048576 = 1049576: sixteen pieces (1048576)
  // still fit and the seventeenth goes over.
  const std::string piece(64 * 1024, 'z');
  server_.on("GET", "/f/endless.jar").reply(FakeResponse::text(200, piece).repeating_forever());
  server_.on("GET", "/f/chunked.jar")
      .reply(FakeResponse::text(200, piece).chunked(piece.size()).repeating_forever());
  // Here the length is announced up front as 1 GiB, far over the limit, while the body itself also
  // never ends.
  server_.on("GET", "/f/announced.jar")
      .reply(FakeResponse::text(200, piece)
                 .with_header("Content-Length", "1073741824")
                 .repeating_forever());
  server_.on("GET", "/f/capped.bin").reply(FakeResponse::text(200, piece).repeating_forever());
  DownloadJob endless = job("endless.jar", std::string(1000, 'l'));
  DownloadJob chunked = job("chunked.jar", std::string(1000, 'l'));
  DownloadJob announced = job("announced.jar", std::string(1000, 'l'));
  // The fifth field sets the limit directly: 300 * 1024 = 307200 bytes, passed within the fifth
  // piece (327680).
  DownloadJob capped{server_.url("/f/capped.bin"), dir_ / "capped.bin", "", 0, 300 * 1024};
  test::write_file(dir_ / "announced.jar", "older");
  // A size published a little short is within the margin: the digest decides.
  const std::string grown(1500, 'g');
  server_.on("GET", "/f/grown.jar").reply(FakeResponse::text(200, grown));
  DownloadJob stale_size = job("grown.jar", grown);
  stale_size.size = 1000;

  const auto results = run(service({endless, chunked, announced, capped, stale_size}));

  ASSERT_EQ(results.size(), 5u);
  ASSERT_TRUE(results[4]) << results[4].error().text();
  EXPECT_EQ(test::read_file(dir_ / "grown.jar"), grown);
  for (std::size_t i = 0; i < 4; ++i) {
    ASSERT_FALSE(results[i]) << i;
    // The server answered 200, yet a body over its limit is reported as 500. Unlike a 500 from the
    // server, it is not retried, as the counts below show.
    EXPECT_EQ(results[i].error().text(), "Download failed for " +
                                             results[i].error().report.path.string() +
                                             ": (verification: unverified) Status: 500\n");
  }
  for (const char* name : {"/f/endless.jar", "/f/chunked.jar", "/f/announced.jar", "/f/capped.bin"})
    EXPECT_EQ(server_.count(name), 1u) << name;
  EXPECT_EQ(tree(dir_), (std::set<std::string>{"announced.jar", "grown.jar"}));
  EXPECT_EQ(test::read_file(dir_ / "announced.jar"), "older");
}

TEST(DownloadBodyLimit, IsThePublishedSizeWithAMarginOrTheCapOfItsKind) {
  struct Case {
    DownloadJob job;
    std::uint64_t limit;
  };
  constexpr std::uint64_t kMiB = 1u << 20;
  // The margin is 1 MiB for a small file and a quarter for a large one: 100 MiB gives 125 MiB. A
  // fifth field replaces the computed limit, even beside a published size (1000 with 5000 gives
  // 5000). Near the top of the range the sum saturates instead of wrapping to a tiny limit.
  const Case cases[] = {
      {{"u", "p", "", 1000}, 1000 + kMiB},
      {{"u", "p", "", 100 * kMiB}, 125 * kMiB},
      {{"u", "p", "", 0}, net::http::kFileSizeCap},
      {{"u", "p", "", 0, 7}, 7},
      {{"u", "p", "", 1000, 5000}, 5000},
      {{"u", "p", "", std::numeric_limits<std::uint64_t>::max() - 5},
       std::numeric_limits<std::uint64_t>::max()},
  };
  for (const Case& c : cases) EXPECT_EQ(body_limit(c.job), c.limit) << c.job.size;
}

TEST(NewDownloadService, TakesTheParallelSettingAndFiveAttempts) {
  // A setting of 0 is raised to 1, so that a run still has a place for a transfer.
  set_parallel_downloads_source([] { return std::uint16_t{0}; });
  EXPECT_EQ(new_download_service().concurrency, 1);
  set_parallel_downloads_source([] { return std::uint16_t{12}; });
  const DownloadService service = new_download_service();
  // The source is process-wide and is cleared as soon as the service is built; the service already
  // holds its own copy of the number.
  set_parallel_downloads_source(nullptr);
  EXPECT_EQ(service.concurrency, 12);
  EXPECT_EQ(service.policy.attempts, 5);
  EXPECT_TRUE(service.jobs.empty());
}

// The stall limit is the request time-out; one longer than the clock can count is no limit,
// never one wrapped round to nothing that gives up on every file at once.
TEST_F(DownloadServiceTest, TheStallLimitIsTheRequestTimeOutWithoutWrappingRound) {
  server_.on("GET", "/f/a.txt").reply(FakeResponse::text(200, "alpha").after(100ms));
  std::uint64_t configured = 0;
  // The lambda reads configured by reference, so each new_download_service() in the loop sees the
  // current value. The source must be cleared before configured goes out of scope.
  net::http::set_http_settings_source(
      [&] { return net::http::HttpSettings{.request_timeout = configured}; });
  // 10'000'000'000 s overflows a signed 64-bit count of nanoseconds. 18'446'744'073'709'552 s in
  // milliseconds passes 2^64 by 384, so a wrapped product would leave a limit of 384 ms.
  for (std::uint64_t timeout :
       {std::uint64_t{25}, std::uint64_t{10'000'000'000}, std::uint64_t{18'446'744'073'709'552},
        std::numeric_limits<std::uint64_t>::max()}) {
    configured = timeout;
    DownloadService s = new_download_service();
    // All four values are at least 25, so the bound is 25 s each time. This catches the 384 ms
    // case, which the 100 ms answer below would survive.
    EXPECT_GE(s.policy.stall_timeout, std::chrono::seconds(std::min<std::uint64_t>(timeout, 25)))
        << timeout;
    s.jobs = {job("a.txt", "alpha")};
    s.policy.transport_pause = 1ms;
    const auto results = test::run_async(download_all(s, nullptr, std::nullopt, client_));
    ASSERT_TRUE(results) << timeout;
    EXPECT_TRUE(results->at(0)) << timeout;
    EXPECT_EQ(server_.count("/f/a.txt"), 1u) << timeout;
    server_.clear_records();
    // Without this the next round would find a.txt in place and send no request, and the count of
    // one would fail.
    fs::remove_all(dir_);
  }
  net::http::set_http_settings_source(nullptr);
}

TEST(DownloadFailureText, EveryKindReadsAsShown) {
  const DownloadReport report{
      .path = "/g/x.jar", .status = 503, .verification = VerificationStatus::Unverified};
  const std::string shown = "/g/x.jar: (verification: unverified) Status: 503\n";
  using Kind = DownloadFailure::Kind;
  // Setup and DownloadDefinition show only their message; the other kinds ignore it and show the
  // report's path, verification and status.
  EXPECT_EQ((DownloadFailure{Kind::Setup, "no room", report}).text(), "Setup error: no room");
  EXPECT_EQ((DownloadFailure{Kind::DownloadDefinition, "No Downloaded files", report}).text(),
            "Download definition: No Downloaded files");
  EXPECT_EQ((DownloadFailure{Kind::File, "", report}).text(), "File creation failed: " + shown);
  EXPECT_EQ((DownloadFailure{Kind::Download, "", report}).text(), "Download failed for " + shown);
  EXPECT_EQ((DownloadFailure{Kind::Verification, "", report}).text(),
            "Verification failed for " + shown);
  // The byte 0xFF never occurs in valid UTF-8. The text replaces it with U+FFFD, written below as
  // its three bytes EF BF BD, so the message stays valid UTF-8 whatever the file name holds.
  const DownloadReport odd{
      .path = std::string("/g/\xff.jar"), .status = 200, .verification = VerificationStatus::Ok};
  EXPECT_EQ(odd.text(), "/g/\xEF\xBF\xBD.jar: (verification: Ok) Status: 200\n");
}

}  // namespace
}  // namespace fernwick::net::download
