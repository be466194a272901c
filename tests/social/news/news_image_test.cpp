/*
 * Tests fetching a news picture by URL with an optional folder as cache. The picture helper runs
 * one fetch and folds bytes and errors into a single string; tests then look at the request count
 * and the cache folder to tell a download from a cached answer. Files are named by a hash of the
 * URL, and failed or oversized downloads must leave none behind.
 */
#include "social/news/news_image.h"

#include <gtest/gtest.h>

#include "core/error.h"
#include "support/fakes/fake_social_services.h"
#include "support/files.h"
#include "support/run_async.h"

namespace fernwick::social::news {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::FakeResponse;
using test::FakeSocialServices;

class NewsImageTest : public ::testing::Test {
 protected:
  // Passing no path turns the cache off. Each call builds a new source and client, so a repeated
  // answer can come only from the disk.
  NewsImageSource source(std::optional<fs::path> cache) const {
    return {std::move(cache), net::http::HttpClient(), 10s};
  }

  // The picture's bytes, or "error: " and the error text.
  std::string picture(const std::string& url, std::optional<fs::path> cache) {
    try {
      return test::run_async(news_image(source(std::move(cache)), url));
    } catch (const Error& e) {
      return "error: " + std::string(e.what());
    }
  }

  [[nodiscard]] std::vector<std::string> cached_files() const {
    std::vector<std::string> names;
    // Iterating a folder that does not exist would throw, and the folder is missing until a first
    // picture is stored.
    if (!fs::exists(cache_)) return names;
    for (const auto& entry : fs::directory_iterator(cache_))
      names.push_back(entry.path().filename().string());
    return names;
  }

  FakeSocialServices fake_;
  test::TempFolder temp_{"news-images"};
  // Must stay below temp_, because members are initialised in declaration order and this path is
  // built from it. It is only a path here; storing a picture creates the folder.
  fs::path cache_ = temp_ / "cache" / "news";
};

// The name is the 64-bit hash as 16 hex digits with no extension; the empty string gives the
// algorithm's starting value. The whole URL counts, so a change of case or of the query string
// makes a separate cache entry.
TEST_F(NewsImageTest, CacheNamesAreTheUrlsFnv1aHash) {
  EXPECT_EQ(news_image_file_name(""), "cbf29ce484222325");
  EXPECT_EQ(news_image_file_name("a"), "af63dc4c8601ec8c");
  EXPECT_EQ(news_image_file_name("foobar"), "85944171f73967e8");
  EXPECT_NE(news_image_file_name("http://a/x.png"), news_image_file_name("http://a/X.png"));
  EXPECT_NE(news_image_file_name("http://a/x.png"), news_image_file_name("http://a/x.png?v=2"));
}

TEST_F(NewsImageTest, APictureIsDownloadedOnceAndThenAnsweredFromItsFile) {
  // The length 14 is needed because of the two zero bytes in the middle; handling the picture as a
  // C string would cut it to 8 bytes.
  const std::string png("\x89PNG\r\n\x1a\n\0\0data", 14);
  fake_.server.on("GET", "/cms/uploads/a.png").reply(FakeResponse::text(200, png));
  const std::string url = fake_.server.url("/cms/uploads/a.png");
  EXPECT_EQ(picture(url, cache_), png);
  EXPECT_EQ(picture(url, cache_), png);
  EXPECT_EQ(fake_.server.count(), 1u);
  EXPECT_EQ(cached_files(), std::vector<std::string>{news_image_file_name(url)});
  EXPECT_EQ(test::read_file(cache_ / news_image_file_name(url)), png);
  EXPECT_EQ(fake_.server.requests()[0].header("Authorization"), std::nullopt);

  // A cached file of no bytes is a picture of no bytes.
  test::write_file(cache_ / news_image_file_name(url + "?empty"), "");
  EXPECT_EQ(picture(url + "?empty", cache_), "");
  // Still 1, so the empty file counted as a hit and not as a missing entry.
  EXPECT_EQ(fake_.server.count(), 1u);
}

TEST_F(NewsImageTest, FailedAndOversizedDownloadsLeaveNoFile) {
  // One byte over the limit, the smallest size that must be refused.
  const std::string big(kNewsImageLimit + 1, 'x');
  fake_.server.on("GET", "/cms/missing.png").reply(FakeResponse::text(404, "gone"));
  fake_.server.on("GET", "/cms/big.png").reply(FakeResponse::text(200, big));
  // A chunked reply announces no length in advance, so here the limit has to be noticed while the
  // bytes arrive.
  fake_.server.on("GET", "/cms/big-chunked.png").reply(FakeResponse::text(200, big).chunked(65536));
  fake_.server.on("GET", "/cms/cut.png").reply(FakeResponse::text(200, "0123456789").cut_after(4));
  fake_.server.on("GET", "/cms/teapot.png").reply(FakeResponse::text(418, "short and stout"));
  const std::pair<std::string, std::string> cases[] = {
      {"/cms/missing.png", "error: HTTP 404 Not Found"},
      {"/cms/teapot.png", "error: HTTP 418 I'm a teapot"},
      {"/cms/big.png", "error: The picture is larger than 10 MiB"},
      {"/cms/big-chunked.png", "error: The picture is larger than 10 MiB"},
  };
  for (const auto& [path, answer] : cases)
    EXPECT_EQ(picture(fake_.server.url(path), cache_), answer);
  // The wording for a connection cut after 4 of 10 bytes depends on the transport, so only the
  // prefix is compared.
  EXPECT_EQ(picture(fake_.server.url("/cms/cut.png"), cache_).rfind("error: ", 0), 0u);
  // Has to come before the full-size picture below, which does succeed.
  EXPECT_EQ(cached_files(), std::vector<std::string>{});
  // An exactly full picture is still a picture.
  fake_.server.on("GET", "/cms/full.png").reply(FakeResponse::text(200, big.substr(1)));
  EXPECT_EQ(picture(fake_.server.url("/cms/full.png"), cache_).size(), kNewsImageLimit);
}

TEST_F(NewsImageTest, OnlyWebAddressesAreFetched) {
  // The file really exists, so the refusal must come from the scheme and not from a failed read.
  test::write_file(temp_ / "secret", "top secret");
  const std::string urls[] = {"file:///etc/passwd", "file://" + (temp_ / "secret").string(),
                              "ftp://127.0.0.1/x.png", "/uploads/a.png", "javascript:alert(1)"};
  for (const std::string& url : urls) {
    EXPECT_EQ(picture(url, cache_), "error: Only http and https pictures can be fetched") << url;
  }
  EXPECT_EQ(cached_files(), std::vector<std::string>{});
}

TEST_F(NewsImageTest, ACacheThatCannotBeWrittenOrIsOffStillAnswers) {
  fake_.server.on("GET", "/cms/a.png").reply(FakeResponse::text(200, "picture"));
  const std::string url = fake_.server.url("/cms/a.png");
  // A plain file named "cache" makes it impossible to create the folder cache/news, so storing
  // fails while the download itself succeeds.
  test::write_file(temp_ / "cache", "a file where the folder should be");
  EXPECT_EQ(picture(url, cache_), "picture");
  EXPECT_EQ(picture(url, std::nullopt), "picture");
  // Neither call could use a stored copy, so both went to the server.
  EXPECT_EQ(fake_.server.count(), 2u);
}

}  // namespace
}  // namespace fernwick::social::news
