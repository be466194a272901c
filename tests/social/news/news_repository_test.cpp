/*
 * Runs the whole news fetch: query to URL, one GET, status check, parsing, reshaping and logging.
 * A host map redirects the public news origin to the fake server, so URLs and log lines keep the
 * public name while the traffic stays local. The news helper returns either the page as JSON or
 * "error: " with the message, and the captured log shows which stage was reached.
 */
#include "social/news/news_repository.h"

#include <gtest/gtest.h>

#include "core/error.h"
#include "net/http/host_map.h"
#include "serde/json.h"
#include "support/fakes/fake_social_services.h"
#include "support/log_capture.h"
#include "support/run_async.h"

namespace fernwick::social::news {
namespace {

using namespace std::chrono_literals;
using test::FakeResponse;
using test::FakeSocialServices;

constexpr std::string_view kTarget = "Fernwick::api::news_repository";

class NewsRepositoryTest : public ::testing::Test {
 protected:
  // The map text must be valid, since the parse result is dereferenced without a check.
  net::http::HttpClient client_for(const std::string& map) const {
    return net::http::HttpClient(
        {.host_map = std::make_shared<const net::http::HostMap>(*net::http::HostMap::parse(map))});
  }

  // The answer of get_news written as the page gets it, or the error text.
  std::string news(NewsQuery query, const std::string& map) {
    try {
      return serde::to_json(test::run_async(fetch_news(std::move(query), client_for(map), 5s)));
    } catch (const Error& e) {
      return "error: " + std::string(e.what());
    }
  }
  std::string news(NewsQuery query) { return news(std::move(query), fake_.news_host_map()); }

  // The capture also holds records from other parts, such as the HTTP layer, so records are
  // filtered by target before they are counted. The result is a copy and has to be fetched again
  // after a further call.
  std::vector<test::LogRecord> news_log() const {
    std::vector<test::LogRecord> mine;
    for (auto& r : log_.records())
      if (r.target == kTarget) mine.push_back(r);
    return mine;
  }

  FakeSocialServices fake_;
  test::LogCapture log_;
};

TEST_F(NewsRepositoryTest, APageIsOneGetReshapedForThePage) {
  fake_.server.on("GET", FakeSocialServices::news("/api/post/categories/version,news"))
      .reply(FakeResponse::json(std::string(FakeSocialServices::kNewsPage)));
  EXPECT_EQ(news({2, 12, "en", "patch notes", {"version", "news"}}),
            R"({"items":[{"id":7,"slug":"patch-1","title":"Patch","description":"Fixes",)"
            R"("body":"# Patch","category":"version","creation_date":"2025-01-02T03:04:05.000Z",)"
            R"("image":"https://cms.fernwick.app/uploads/patch.png"},)"
            R"({"id":8,"slug":"bare","title":"","description":"","body":"","category":"news",)"
            R"("creation_date":"soon","image":null}],"page":2,"page_count":5,"total":50})");
  const auto requests = fake_.server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].query,
            "locale=en&populate=page%2Cthumbnail&pagination%5BpageSize%5D=12&pagination%5Bpage%5D=2"
            "&sort=creationDate%3Adesc&filters%5Bpage%5D%5Btitle%5D%5B%24containsi%5D=patch+notes");
  // News is public, so no account token goes along.
  EXPECT_EQ(requests[0].header("Authorization"), std::nullopt);
  EXPECT_EQ(requests[0].body, "");
}

TEST_F(NewsRepositoryTest, AnAnswerWithoutDataIsAnEmptyPageAndSaysSo) {
  fake_.server.on("GET", FakeSocialServices::news("/api/posts")).reply(FakeResponse::json("{}"));
  EXPECT_EQ(news({1, 4, "en", "say \"hi\"\n", {}}),
            R"({"items":[],"page":0,"page_count":0,"total":0})");
  const auto log = news_log();
  // A successful fetch logs four lines (parameters, URL, status, item count), and an empty list
  // adds the warning as a fifth.
  ASSERT_EQ(log.size(), 5u);
  // The search text is logged quoted and escaped, so a line break typed by the user cannot split
  // the record.
  EXPECT_EQ(log[0].text,
            R"([news] params page=1 page_size=4 locale=en search="say \"hi\"\n" categories=[])");
  EXPECT_EQ(log[1].text,
            "[news] GET https://cms.fernwick.app/api/posts?locale=en&populate=page%2Cthumbnail"
            "&pagination%5BpageSize%5D=4&pagination%5Bpage%5D=1&sort=creationDate%3Adesc"
            "&filters%5Bpage%5D%5Btitle%5D%5B%24containsi%5D=say+%22hi%22%0A");
  // The byte count is the size of the body, here the two characters of {}.
  EXPECT_EQ(log[2].text, "[news] status=200 OK bytes=2");
  EXPECT_EQ(log[3].text, "[news] parsed 0 item(s)");
  EXPECT_EQ(log[4].level, "warning");
  EXPECT_EQ(log[4].text, "[news] empty data; body head: {}");
}

TEST_F(NewsRepositoryTest, AnOutageIsAnErrorNotAnEmptyPage) {
  auto& posts = fake_.server.on("GET", FakeSocialServices::news("/api/posts"));
  // The status is judged before the body is parsed; otherwise this would surface as the parse
  // error seen further down.
  posts.reply(FakeResponse::json(R"({"data":null,"error":{"status":500}})", 500));
  EXPECT_EQ(
      news({1, 4, "en", "", {}}),
      R"(error: news failed: HTTP 500 Internal Server Error — {"data":null,"error":{"status":500}})");
  // Even a well-formed empty list stays an error under a 404, so an outage is not shown as "no
  // news".
  posts.reply(FakeResponse::json(R"({"data":[]})", 404));
  EXPECT_EQ(news({1, 4, "en", "", {}}), R"(error: news failed: HTTP 404 Not Found — {"data":[]})");
  // With status 200 the body does get parsed, and the failure is logged with the start of the body
  // for diagnosis.
  posts.reply(FakeResponse::json(R"({"data":null})"));
  EXPECT_EQ(news({1, 4, "en", "", {}}),
            "error: invalid type: null, expected a sequence at line 1 column 12");
  const auto log = news_log();
  EXPECT_EQ(log.back().level, "error");
  EXPECT_EQ(
      log.back().text,
      R"([news] parse failed: invalid type: null, expected a sequence at line 1 column 12 | head: {"data":null})");

  // Maps the news origin to a local port that refuses connections, so the request fails before any
  // status exists.
  const std::string down = std::string(FakeSocialServices::kNewsOrigin) +
                           "=http://127.0.0.1:" + std::to_string(test::refused_port());
  const std::string failure = news({1, 4, "en", "", {}}, down);
  // Only the start is compared, because the port differs between runs.
  EXPECT_EQ(failure.rfind("error: error sending request for url (http://127.0.0.1:", 0), 0u)
      << failure;
  // Dropping the 7 characters of "error: " leaves the message the caller received, which must be
  // the one logged.
  EXPECT_EQ(news_log().back().text, "[news] request failed: " + failure.substr(7));
}

}  // namespace
}  // namespace fernwick::social::news
