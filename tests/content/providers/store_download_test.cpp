/*
 * Checks downloads that must end as either a whole, verified file or no change at all. Each test
 * scripts answers on a fake HTTP server, runs download_to_store through the fixture and compares
 * the resulting text, the files in the mods folder and often those in the content store. Many
 * cases run twice, once writing the file directly and once linking it to a blob in the store.
 * Tests that act during a transfer run it on a second thread and join that before reading its
 * result.
 */
#include "content/providers/store_download.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

#include <fmt/format.h>

#include "cancellation/cancellation_registry.h"
#include "store/content_stores.h"
#include "net/http/sha1.h"
#include "support/fake_http_server.h"
#include "support/files.h"
#include "support/run_async.h"
#include "support/wait_until.h"

namespace fernwick::content::providers {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::FakeResponse;
using test::read_file;

// It is 22 bytes long, the number that the size errors below report.
constexpr std::string_view kJar = "the bytes of a mod jar";

/// Every file below the folder (links and temporaries included), by relative path.
std::map<std::string, std::string> files_below(const fs::path& folder) {
  std::map<std::string, std::string> found;
  // Iterating over a missing folder would throw, and a store that was never written to may have
  // none, so that counts as holding no files.
  if (!fs::exists(folder)) return found;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file())
      found[entry.path().lexically_relative(folder).generic_string()] = read_file(entry.path());
  }
  return found;
}

/// The text of a body that ran past its published `size`, with the bytes it had brought when
/// it was stopped: more than `size`, as many as the transfer happened to hand over by then.
::testing::AssertionResult ran_past(const std::string& text, std::uint64_t size) {
  const std::string head = fmt::format("Incomplete download: expected {} bytes, got ", size);
  const std::string got = text.starts_with(head) ? text.substr(head.size()) : "";
  // The digits are checked before the conversion, since std::stoull throws on text without a
  // number. For a size of 22, "got 4096" passes, while "got 22" does not.
  if (!got.empty() && got.find_first_not_of("0123456789") == std::string::npos &&
      std::stoull(got) > size)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << text;
}

class StoreDownloadTest : public ::testing::Test {
 protected:
  // The context points at the fixture's stores and event list, so it must not outlive the test.
  // Events are added under the lock because a test may read them while a download runs on another
  // thread.
  DownloadContext context(bool link_resources = false) {
    return {.client = net::http::HttpClient(),
            .stores = &stores_,
            .link_resources = link_resources,
            .emit = [this](const ModDownloadProgress& p) {
              std::lock_guard lock(mutex_);
              events_.push_back(p);
            }};
  }
  // The destination is the same mod.jar whatever path is requested, so a file already there can
  // show whether a failed download touched it. A size of 0 stands for no published size: the
  // progress test fetches the 22 bytes that way and succeeds.
  StoreDownload download(std::string path, std::uint64_t size = kJar.size()) {
    return {.url = server_.url(path),
            .destination = mods_ / "mod.jar",
            .expected_size = size,
            .domain = store::Domain::kMods};
  }
  // The error text of a download, or "ok".
  std::string outcome(StoreDownload d, DownloadContext c) {
    // Blocks until the download has ended, which is why the cancel and pause tests call it from a
    // thread of their own. It takes copies, so a test can change its download afterwards and run
    // it again.
    try {
      test::run_async(download_to_store(std::move(d), std::move(c)));
      return "ok";
    } catch (const std::exception& failure) {
      return failure.what();
    }
  }
  // Returns a copy taken under the lock, so the caller can go through it while more events arrive.
  std::vector<ModDownloadProgress> events() {
    std::lock_guard lock(mutex_);
    return events_;
  }

  // The folder must come first: the mods path and the stores are built from it, and as members are
  // destroyed in reverse order it also outlives the stores.
  test::TempFolder base_{"fernwick-download"};
  fs::path mods_ = base_ / "instances" / "a" / "mods";
  store::ContentStores stores_{base_ / "data"};
  test::FakeHttpServer server_;
  std::mutex mutex_;
  std::vector<ModDownloadProgress> events_;
};

TEST_F(StoreDownloadTest, TheFileReplacesWhatWasThereOnlyOnceItIsWholeAndVerified) {
  server_.on("GET", "/mod.jar").reply(FakeResponse::text(200, std::string(kJar)));
  test::write_file(mods_ / "mod.jar", "older version");
  auto d = download("/mod.jar");
  d.digest = PublishedDigest{DigestAlgorithm::kSha1, net::http::sha1_hex(kJar)};
  EXPECT_EQ(outcome(d, context()), "ok");
  // Comparing the whole folder also shows that no temporary file is left beside the jar.
  EXPECT_EQ(files_below(mods_),
            (std::map<std::string, std::string>{{"mod.jar", std::string(kJar)}}));
  // A count of 1 means the file was written directly and shares nothing with a blob in the store.
  EXPECT_EQ(fs::hard_link_count(mods_ / "mod.jar"), 1u);

  // A published SHA-512 is checked the same way, in either letter case.
  net::http::Sha512 sha512;
  sha512.update(kJar);
  std::string upper = sha512.hex_digest();
  // std::toupper is undefined for negative values, which a plain char can have, hence the cast
  // through unsigned char.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  d.digest = PublishedDigest{DigestAlgorithm::kSha512, upper};
  EXPECT_EQ(outcome(d, context()), "ok");
}

TEST_F(StoreDownloadTest, RefusedDownloadsLeaveTheFileThereAndNothingElse) {
  const std::string sha1 = net::http::sha1_hex(kJar);
  const std::string wrong(40, 'a');
  server_.on("GET", "/mod.jar").reply(FakeResponse::text(200, std::string(kJar)));
  server_.on("GET", "/missing.jar").reply(FakeResponse::text(404, "gone"));
  server_.on("GET", "/busy.jar").reply(FakeResponse::text(503, "busy"));
  server_.on("GET", "/odd.jar").reply(FakeResponse::text(599, "odd"));
  server_.on("GET", "/cut.jar").reply(FakeResponse::text(200, std::string(kJar)).cut_after(5));
  struct Case {
    std::string path;
    std::uint64_t size;
    std::optional<PublishedDigest> digest;
    std::string expected;
  };
  // The published size is compared exactly, so one byte more or less than the 22 fails. For the
  // error statuses the message is the status line without the body, and 599 has no standard reason
  // phrase to show.
  const std::vector<Case> cases = {
      {"/mod.jar", kJar.size(), PublishedDigest{DigestAlgorithm::kSha1, wrong},
       "Failed to verify mod.jar: its SHA-1 is " + sha1 + ", the service publishes " + wrong},
      {"/mod.jar", kJar.size() + 1, std::nullopt, "Incomplete download: expected 23 bytes, got 22"},
      // Announced longer than published: not read, told with the length announced.
      {"/mod.jar", kJar.size() - 1, std::nullopt, "Incomplete download: expected 21 bytes, got 22"},
      {"/missing.jar", 0, std::nullopt, "HTTP 404 Not Found"},
      {"/busy.jar", 0, std::nullopt, "HTTP 503 Service Unavailable"},
      {"/odd.jar", 0, std::nullopt, "HTTP 599 <unknown status code>"},
  };
  test::write_file(mods_ / "mod.jar", "older version");
  for (const bool linked : {false, true}) {
    for (const auto& c : cases) {
      auto d = download(c.path, c.size);
      d.digest = c.digest;
      EXPECT_EQ(outcome(d, context(linked)), c.expected) << c.path << " linked " << linked;
      EXPECT_EQ(files_below(mods_),
                (std::map<std::string, std::string>{{"mod.jar", "older version"}}))
          << c.path;
      // With linking the content passes through the store, so a refused download must not leave a
      // blob there either.
      EXPECT_TRUE(files_below(stores_.default_root() / "mods").empty()) << c.path;
    }
    // A body that breaks off fails with the client's own text.
    const auto cut = outcome(download("/cut.jar"), context(linked));
    EXPECT_TRUE(cut.starts_with("request or response body error")) << cut;
    EXPECT_EQ(files_below(mods_),
              (std::map<std::string, std::string>{{"mod.jar", "older version"}}));
  }
}

// The output is opened while the request is on its way; one that cannot be opened (a file
// where the folder should be) fails the download with the file system's text, whatever the
// answer brings, and nothing is left.
TEST_F(StoreDownloadTest, AnOutputThatCannotBeOpenedFailsWithItsText) {
  server_.on("GET", "/mod.jar").reply(FakeResponse::text(200, std::string(kJar)));
  server_.on("GET", "/empty.jar").reply(FakeResponse::text(200, ""));
  server_.on("GET", "/long.jar").reply(FakeResponse::text(200, std::string(3u << 20, 'l')));
  // A plain file stands where the destination's parent folder should be, so the output can't be
  // created below it.
  test::write_file(mods_.parent_path() / "blocked", "a file, not a folder");
  for (const bool linked : {false, true}) {
    // The three bodies, short, empty and 3 MiB long, end at different moments relative to opening
    // the output, and the file error has to be the one reported each time.
    for (const auto& [path, size] : std::vector<std::pair<std::string, std::uint64_t>>{
             {"/mod.jar", kJar.size()}, {"/empty.jar", 0}, {"/long.jar", 3u << 20}}) {
      auto d = download(path, size);
      d.destination = mods_.parent_path() / "blocked" / "mod.jar";
      const std::string text = outcome(d, context(linked));
      EXPECT_TRUE(text.starts_with("Failed to create")) << path << " linked " << linked << ": "
                                                        << text;
      EXPECT_EQ(read_file(mods_.parent_path() / "blocked"), "a file, not a folder");
      EXPECT_TRUE(files_below(stores_.default_root() / "mods").empty()) << path;
    }
  }
}

TEST_F(StoreDownloadTest, ABodyRunningPastItsCapStopsThereAndLeavesNothing) {
  server_.on("GET", "/endless.jar").reply(FakeResponse::endless_body(std::string(4096, 'e')));
  server_.on("GET", "/again.jar")
      .reply(FakeResponse::text(200, std::string(kJar)).repeating_forever());
  server_.on("GET", "/announced.jar").reply(FakeResponse::text(200, std::string(3u << 20, 'a')));
  struct Case {
    std::string path;
    std::uint64_t published_size;
    std::uint64_t unpublished_cap;
    std::string expected;  ///< empty: ran past its published size
  };
  // A published size is the limit when there is one; otherwise unpublished_size_cap applies, here
  // 1 MiB or 1048576 bytes. Where the answer announces 3145728 bytes, the error for a published
  // size of 1000 gives that announced length. The endless bodies stop at a count that varies, so
  // ran_past checks those.
  const std::vector<Case> cases = {
      {"/endless.jar", kJar.size(), 0, ""},
      {"/again.jar", kJar.size(), 0, ""},
      {"/endless.jar", 0, 1u << 20, "the answer passes 1048576 bytes"},
      {"/again.jar", 0, 1u << 20, "the answer passes 1048576 bytes"},
      {"/announced.jar", 0, 1u << 20, "the answer passes 1048576 bytes"},
      {"/announced.jar", 1000, 0, "Incomplete download: expected 1000 bytes, got 3145728"},
  };
  test::write_file(mods_ / "mod.jar", "older version");
  for (const bool linked : {false, true}) {
    for (const auto& c : cases) {
      auto d = download(c.path, c.published_size);
      d.unpublished_size_cap = c.unpublished_cap;
      // No events are sent without a label, and the check after the loops would then have nothing
      // to look at.
      d.progress = ProgressLabel{"id", "Mod", "downloading"};
      const std::string text = outcome(d, context(linked));
      if (c.expected.empty()) {
        EXPECT_TRUE(ran_past(text, c.published_size)) << c.path << " linked " << linked;
      } else {
        EXPECT_EQ(text, c.expected) << c.path << " linked " << linked;
      }
      EXPECT_EQ(files_below(mods_),
                (std::map<std::string, std::string>{{"mod.jar", "older version"}}))
          << c.path;
      EXPECT_TRUE(files_below(stores_.default_root() / "mods").empty()) << c.path;
    }
  }
  // Nothing past the cap was taken in.
  for (const auto& event : events()) EXPECT_LE(event.current, 1u << 20);
}

TEST_F(StoreDownloadTest, WithLinkingTheDestinationIsALinkToTheBlobOfItsContent) {
  server_.on("GET", "/mod.jar").reply(FakeResponse::text(200, std::string(kJar)));
  auto d = download("/mod.jar");
  d.digest = PublishedDigest{DigestAlgorithm::kSha1, net::http::sha1_hex(kJar)};
  EXPECT_EQ(outcome(d, context(true)), "ok");
  const auto store = stores_.open(stores_.default_root());
  const auto blob = store->blob_path(store::Domain::kMods, net::http::sha1_hex(kJar));
  // fs::equivalent is true only when both paths lead to the same file, so a copy with equal bytes
  // would fail here. The blob is found by the SHA-1 of its content.
  EXPECT_TRUE(fs::equivalent(mods_ / "mod.jar", blob));
  EXPECT_EQ(store->index().resources.at(net::http::sha1_hex(kJar)).file_name, "mod.jar");
  // A second installation's download of the same file shares the blob.
  d.destination = base_ / "instances" / "b" / "mods" / "same.jar";
  EXPECT_EQ(outcome(d, context(true)), "ok");
  EXPECT_TRUE(fs::equivalent(d.destination, blob));
  // Outside a content folder there is no domain, and the file is written directly.
  d.destination = base_ / "instances" / "a" / "config" / "x.jar";
  // Linking is still switched on in the context, but without a domain the download has no place in
  // the store. The link count of 1 shows that the file stands alone.
  d.domain.reset();
  EXPECT_EQ(outcome(d, context(true)), "ok");
  EXPECT_EQ(fs::hard_link_count(d.destination), 1u);
}

TEST_F(StoreDownloadTest, ProgressCarriesTheBytesSoFarAndComesOnlyWithALabel) {
  server_.on("GET", "/mod.jar").reply(FakeResponse::text(200, std::string(kJar)).chunked(4));
  auto d = download("/mod.jar", 0);
  auto every_chunk = context();
  // With no minimum interval, an event may follow each piece received, so the first run's silence
  // comes from the missing label and not from timing.
  every_chunk.progress_every = 0ms;
  EXPECT_EQ(outcome(d, every_chunk), "ok");
  EXPECT_TRUE(events().empty());

  d.progress = ProgressLabel{"P7dR8mSH", "Fabric API", "downloading"};
  d.expected_size = kJar.size();
  EXPECT_EQ(outcome(d, every_chunk), "ok");
  const auto seen = events();
  ASSERT_FALSE(seen.empty());
  std::uint64_t last = 0;
  for (const auto& event : seen) {
    EXPECT_EQ(event.id, "P7dR8mSH");
    EXPECT_EQ(event.name, "Fabric API");
    EXPECT_EQ(event.phase, "downloading");
    EXPECT_EQ(event.total, kJar.size());
    // Counts must rise strictly from above 0, so neither an empty first event nor a repeated one
    // is allowed. The test doesn't expect exact values, since the 4-byte chunks may arrive joined.
    EXPECT_GT(event.current, last);
    EXPECT_LE(event.current, kJar.size());
    EXPECT_EQ(event.current_item, std::nullopt);
    last = event.current;
  }
  // Far apart, nothing is sent before the end, and nothing at the end.
  events_.clear();
  auto rarely = context();
  rarely.progress_every = std::chrono::hours(1);
  EXPECT_EQ(outcome(d, rarely), "ok");
  EXPECT_TRUE(events().empty());
}

// A body that pauses half way: its first half came too soon after the start for an event of
// its own, and is reported while the download waits, not only once the rest has come.
TEST_F(StoreDownloadTest, TheBytesBeforeAPauseAreReportedDuringIt) {
  const std::string body(242, 'j');
  // The body stops at 121 of 242 bytes for 3 seconds, much longer than the 500 ms between events,
  // so the interval runs out while nothing arrives.
  server_.on("GET", "/pauses.jar").reply(FakeResponse::text(200, body).stall_after(121, 3s));
  auto d = download("/pauses.jar", body.size());
  d.progress = ProgressLabel{"P7dR8mSH", "Fabric API", "downloading"};
  auto slow = context();
  slow.progress_every = 500ms;
  std::string text;
  std::thread runner([&] { text = outcome(d, slow); });
  // EXPECT lets the test go on to the join when this fails; leaving with the thread still joinable
  // would end the whole process.
  EXPECT_TRUE(test::wait_until([&] {
    const auto seen = events();
    return !seen.empty() && seen.front().current == 121;
  })) << "the first half was not reported during the pause";
  runner.join();
  EXPECT_EQ(text, "ok");
  std::vector<std::uint64_t> counts;
  for (const auto& event : events()) counts.push_back(event.current);
  // Exactly two events: the first half during the pause, and the full count once the rest has
  // come, by then well past the interval.
  EXPECT_EQ(counts, (std::vector<std::uint64_t>{121, 242}));
}

TEST_F(StoreDownloadTest, ACancelledDownloadEndsAtOnceAndLeavesNothing) {
  // Four bytes arrive and then nothing for 3 seconds, which leaves time to cancel while the body
  // is incomplete.
  server_.on("GET", "/slow.jar")
      .reply(FakeResponse::text(200, std::string(kJar)).stall_after(4, std::chrono::seconds(3)));
  for (const bool linked : {false, true}) {
    cancellation::CancelRegistration registration("P7dR8mSH");
    auto d = download("/slow.jar");
    d.cancel = registration.token();
    std::string text;
    std::thread runner([&] { text = outcome(d, context(linked)); });
    // The server keeps its count over both passes, so the linked pass has to wait for a second
    // request; otherwise the first pass's request would satisfy it at once.
    ASSERT_TRUE(test::wait_until([&] { return server_.count("/slow.jar") > (linked ? 1u : 0u); }));
    cancellation::cancel_operation("P7dR8mSH");
    runner.join();
    EXPECT_EQ(text, "cancelled");
    EXPECT_TRUE(files_below(mods_).empty());
    EXPECT_TRUE(files_below(stores_.default_root() / "mods").empty());
  }
  // A token tripped before the first byte ends the download there.
  server_.on("GET", "/mod.jar").reply(FakeResponse::text(200, std::string(kJar)));
  cancellation::CancelRegistration registration("early");
  // The cancel comes before the download is even created, so the token it receives has already
  // been tripped.
  cancellation::cancel_operation("early");
  auto d = download("/mod.jar");
  d.cancel = registration.token();
  EXPECT_EQ(outcome(d, context()), "cancelled");
  EXPECT_TRUE(files_below(mods_).empty());
}

// A long body is written and hashed beside the transfer thread: it arrives whole, and a wrong
// digest, a body past its published size and a cancel half-way all still leave nothing behind.
TEST_F(StoreDownloadTest, ALongBodyIsCheckedAsAShortOne) {
  std::string body(6u << 20, '\0');
  // The bytes vary with their position instead of being all alike: index 0 gives 0, index 1 gives
  // 16 and index 8 gives 131.
  for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>((i * 131) >> 3);
  const std::string sha1 = net::http::sha1_hex(body);
  server_.on("GET", "/long.jar").reply(FakeResponse::text(200, body));
  server_.on("GET", "/chunked.jar").reply(FakeResponse::text(200, body).chunked(65536));
  server_.on("GET", "/stalls.jar").reply(FakeResponse::text(200, body).stall_after(3u << 20, 5s));
  struct Case {
    std::string path;
    std::uint64_t size;
    std::string sha1;
    std::string expected;  ///< empty: ran past its published size
  };
  // The three cases fail at different stages: the digest after the full body, the size once the
  // chunked body passes 2 MiB, and the cancel while the server stalls after 3 MiB.
  const std::vector<Case> cases = {
      {"/long.jar", body.size(), std::string(40, 'b'),
       "Failed to verify mod.jar: its SHA-1 is " + sha1 + ", the service publishes " +
           std::string(40, 'b')},
      {"/chunked.jar", 2u << 20, sha1, ""},
      {"/stalls.jar", body.size(), sha1, "cancelled"},
  };
  for (const bool linked : {false, true}) {
    // A successful download goes first, so the failures that follow are checked against a store
    // that, when linked, already holds this content.
    auto whole = download("/chunked.jar", body.size());
    whole.digest = PublishedDigest{DigestAlgorithm::kSha1, sha1};
    ASSERT_EQ(outcome(whole, context(linked)), "ok") << linked;
    // Compared inside EXPECT_TRUE so that a mismatch doesn't print two bodies of 6 MiB.
    EXPECT_TRUE(read_file(mods_ / "mod.jar") == body) << linked;
    const auto stored = files_below(stores_.default_root() / "mods");  // the blob, when linked
    // With linking, mod.jar and the blob are one file, and writing through that name would change
    // the blob as well. The link is therefore removed before the older version is written.
    fs::remove(mods_ / "mod.jar");
    test::write_file(mods_ / "mod.jar", "older version");
    for (const auto& c : cases) {
      cancellation::CancelRegistration registration("long");
      auto d = download(c.path, c.size);
      d.digest = PublishedDigest{DigestAlgorithm::kSha1, c.sha1};
      d.cancel = registration.token();
      std::string text;
      std::thread runner([&] { text = outcome(d, context(linked)); });
      // Only the stalling case is cancelled; the others run to their own error.
      if (c.expected == "cancelled") {
        ASSERT_TRUE(test::wait_until([&] { return server_.count(c.path) > 0; }));
        std::this_thread::sleep_for(300ms);  // the first 3 MiB are through the pipeline
        cancellation::cancel_operation("long");
      }
      runner.join();
      if (c.expected.empty()) {
        EXPECT_TRUE(ran_past(text, c.size)) << c.path << " linked " << linked;
      } else {
        EXPECT_EQ(text, c.expected) << c.path << " linked " << linked;
      }
      EXPECT_EQ(files_below(mods_),
                (std::map<std::string, std::string>{{"mod.jar", "older version"}}))
          << c.path;
      // The failed downloads must neither add a blob nor alter the one stored before them.
      EXPECT_EQ(files_below(stores_.default_root() / "mods"), stored) << c.path;
    }
    fs::remove(mods_ / "mod.jar");
    // Without this the linked pass would find the first pass's request to /stalls.jar still
    // counted and would not wait for its own.
    server_.clear_records();
  }
}

}  // namespace
}  // namespace fernwick::content::providers
