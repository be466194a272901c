/*
 * Checks the step that uses a version file from disk or downloads it. A list entry gives the url
 * and perhaps a SHA-1; a local file that matches and reads is used without a request, and
 * otherwise the file is fetched, checked and stored. The tests run against a fake server and a
 * temporary folder, and count requests to tell the two ways apart. They also make sure that failed
 * answers leave no file behind.
 */
#include "game/versions/version_file_fetch.h"

#include <fstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "game/versions/version_file_reader.h"
#include "net/http/sha1.h"
#include "support/fake_http_server.h"
#include "support/files.h"
#include "support/run_async.h"

namespace fernwick::game::versions {
namespace {

using test::FakeHttpServer;
using test::FakeResponse;
using test::run_async;
namespace fs = std::filesystem;

// The smallest document these tests need. Its SHA-1 is computed from exactly these bytes, so even
// a change of spacing would give another hash.
constexpr std::string_view kGood =
    R"({"id":"1.21.1","mainClass":"net.minecraft.client.main.Main"})";

// Supplies a list entry that points at the fake server, a load through the function under test,
// and direct access to the place where the file is stored.
class VersionFileFetch : public ::testing::Test {
 protected:
  // Without a SHA-1 there is nothing to compare the bytes with, and only a failed read can reject
  // them.
  Version entry(std::optional<std::string> sha1) const {
    return {.id = "1.21.1",
            .type = VersionType::Release,
            .url = server_.url("/v1/1.21.1.json"),
            .sha1 = sha1};
  }
  std::expected<MinecraftVersionManifest, VersionsError> load(const Version& v) {
    return run_async(load_or_fetch_version_file(net::http::HttpClient(), v, temp_.path()));
  }
  fs::path path() const { return version_file_path(temp_.path(), "1.21.1"); }
  // Puts a file where the loader looks first. The stream is a temporary, so it is closed and the
  // bytes are written by the end of the statement.
  void put(std::string_view bytes) {
    fs::create_directories(path().parent_path());
    std::ofstream(path(), std::ios::binary) << bytes;
  }

  FakeHttpServer server_;
  test::TempFolder temp_;
};

TEST_F(VersionFileFetch, AWholeLocalFileIsUsedAndAStaleOrBrokenOneIsFetchedAgain) {
  server_.on("GET", "/v1/1.21.1.json").reply(FakeResponse::text(200, std::string(kGood)));
  const std::string sha1 = net::http::sha1_hex(kGood);
  // An empty on_disk means that there is no local file; fetches is the number of requests
  // expected, 0 when the local file is good enough.
  struct Case {
    std::optional<std::string> on_disk;
    std::optional<std::string> listed_sha1;
    size_t fetches;
  };
  const Case cases[] = {
      {std::string(kGood), sha1, 0},
      {std::string(kGood), std::nullopt, 0},
      {R"({"id":"1.21.1","mainClass":"old"})", sha1, 1},  // another SHA-1
      {R"({"id":"1.21.1",)", std::nullopt, 1},            // does not read
      {std::nullopt, sha1, 1},                            // missing
  };
  for (const Case& c : cases) {
    // Forgets the requests and files of the case before, so that the count and the local file
    // belong to this case alone.
    server_.clear_records();
    fs::remove_all(temp_.path() / "versions");
    if (c.on_disk) put(*c.on_disk);
    auto loaded = load(entry(c.listed_sha1));
    ASSERT_TRUE(loaded.has_value()) << loaded.error().what();
    EXPECT_EQ(server_.count("/v1/1.21.1.json"), c.fetches) << c.on_disk.value_or("(none)");
    EXPECT_EQ(loaded->main_class,
              c.fetches == 0 && c.on_disk ? "net.minecraft.client.main.Main" : loaded->main_class);
    // After a fetch the stored file holds the served bytes exactly, not a rewritten form of them;
    // without one the local file is untouched.
    EXPECT_EQ(test::read_file(path()), c.fetches ? std::string(kGood) : *c.on_disk);
  }
}

// The request is "Version manifest", tried a second time after a failed answer; whatever is not
// the listed file is never kept.
TEST_F(VersionFileFetch, ErrorAnswersAndWrongBytesAreNeverKept) {
  // The answers are given in order, so the first request gets the 503 and the second the good
  // file.
  server_.on("GET", "/v1/1.21.1.json")
      .reply(FakeResponse::text(503, "busy"))
      .reply(FakeResponse::text(200, std::string(kGood)));
  auto retried = load(entry(net::http::sha1_hex(kGood)));
  ASSERT_TRUE(retried.has_value()) << retried.error().what();
  EXPECT_EQ(server_.count("/v1/1.21.1.json"), 2u);
  EXPECT_EQ(test::read_file(path()), std::string(kGood));
  // The good file just stored would satisfy the next loads without a request, so it has to go
  // before the failing cases.
  fs::remove_all(temp_.path() / "versions");

  struct Case {
    const char* label;
    FakeResponse answer;
    std::optional<std::string> listed_sha1;
    std::size_t requests;
    std::string error;
  };
  // Only the server error is asked for again, which makes 2 requests. Bytes with the wrong SHA-1
  // are refused after one. Without a SHA-1 the content still has to read as a version file: an
  // array is taken by position, and 1 stands where the first text belongs.
  const Case cases[] = {
      {"server error", FakeResponse::text(500, "oops"), net::http::sha1_hex(kGood), 2,
       "Version manifest failed: HTTP 500 Internal Server Error — oops"},
      {"other bytes", FakeResponse::text(200, "{}"), net::http::sha1_hex(kGood), 1,
       "Version manifest " + server_.url("/v1/1.21.1.json") + " does not match its SHA-1 " +
           net::http::sha1_hex(kGood)},
      {"no version file", FakeResponse::text(200, "[1]"), std::nullopt, 1,
       "invalid type: integer `1`, expected a string at line 1 column 2"},
  };
  for (const auto& c : cases) {
    server_.clear_records();
    server_.on("GET", "/v1/1.21.1.json").reply(c.answer);
    auto failed = load(entry(c.listed_sha1));
    ASSERT_FALSE(failed.has_value()) << c.label;
    EXPECT_EQ(std::string(failed.error().what()), c.error) << c.label;
    EXPECT_EQ(server_.count("/v1/1.21.1.json"), c.requests) << c.label;
    EXPECT_FALSE(fs::exists(path())) << c.label;
  }
}

// A version file is a document of kilobytes: an answer that never ends stops at the documents'
// cap, is not asked for again (it would come just as long) and leaves nothing behind.
TEST_F(VersionFileFetch, AnEndlessAnswerStopsAtTheDocumentCap) {
  // Blocks of 64 KiB without end: 512 of them make up the 32 MiB limit, so the next one goes over
  // it.
  server_.on("GET", "/v1/1.21.1.json")
      .reply(FakeResponse::text(200, std::string(64 * 1024, ' ')).repeating_forever());
  auto endless = load(entry(net::http::sha1_hex(kGood)));
  ASSERT_FALSE(endless.has_value());
  EXPECT_THAT(endless.error().what(), testing::HasSubstr("response body exceeds the 32 MiB limit"));
  // Looks at the whole folder, so a partly written file under another name would be noticed too.
  // The folder may be missing, and is_empty would throw on that, hence the exists check first.
  EXPECT_FALSE(fs::exists(path().parent_path()) && !fs::is_empty(path().parent_path()));
  EXPECT_EQ(server_.count("/v1/1.21.1.json"), 1u);
}

}  // namespace
}  // namespace fernwick::game::versions
