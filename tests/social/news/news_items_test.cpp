/*
 * Covers turning a CMS answer into the page's own item list, with no network involved. JSON text
 * is parsed into the response type, which is then flattened into items with absolute image
 * addresses, and the result is compared as serialised text, key order included. Absent fields
 * mostly fall back to defaults, but a null or mistyped field rejects the whole answer.
 */
#include "social/news/news_items.h"

#include <gtest/gtest.h>

#include "serde/json.h"
#include "support/read_error.h"

namespace fernwick::social::news {
namespace {

TEST(NewsItemsTest, ImageUrlsAreMadeAbsoluteOnTheNewsOrigin) {
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"", std::nullopt},
      {"/uploads/a.png", "https://cms.fernwick.app/uploads/a.png"},
      {"uploads/a.png", "https://cms.fernwick.appuploads/a.png"},
      {"https://cdn.example/a.png", "https://cdn.example/a.png"},
      {"http://cdn.example/a.png", "http://cdn.example/a.png"},
      {"HTTPS://cdn.example/a.png", "https://cms.fernwick.appHTTPS://cdn.example/a.png"},
  };
  for (const auto& [url, absolute] : cases) EXPECT_EQ(absolute_news_url(url), absolute) << url;
}

TEST(NewsItemsTest, PostsBecomeItemsWithTheListingsNumbers) {
  // The three posts cover a full one, one with a null thumbnail and one with an empty image URL;
  // the last two both end with a null image. Dates are passed on as text, unparsed, and
  // identifiers may be negative.
  const std::string body =
      R"({"data":[{"id":7,"attributes":{"slug":"s","creationDate":"not a date","category":"news",)"
      R"("page":{"title":"T","description":"D","body":"B"},)"
      R"("thumbnail":{"data":{"attributes":{"url":"/uploads/a.png"}}}}},)"
      R"({"id":-8,"attributes":{"thumbnail":{"data":null}}},)"
      R"({"id":9,"attributes":{"thumbnail":{"data":{"attributes":{"url":""}}}}}],)"
      R"("meta":{"pagination":{"total":3}}})";
  EXPECT_EQ(serde::to_json(news_page(serde::from_json<StrapiResponse>(body))),
            R"({"items":[)"
            R"({"id":7,"slug":"s","title":"T","description":"D","body":"B","category":"news",)"
            R"("creation_date":"not a date","image":"https://cms.fernwick.app/uploads/a.png"},)"
            R"({"id":-8,"slug":"","title":"","description":"","body":"","category":"",)"
            R"("creation_date":"","image":null},)"
            R"({"id":9,"slug":"","title":"","description":"","body":"","category":"",)"
            R"("creation_date":"","image":null}],"page":0,"page_count":0,"total":3})");
  // Without data or pagination the result is an empty page with zero counters, not an error.
  EXPECT_EQ(serde::to_json(news_page(serde::from_json<StrapiResponse>("{}"))),
            R"({"items":[],"page":0,"page_count":0,"total":0})");
}

TEST(NewsItemsTest, OneUnreadablePostMakesTheWholeAnswerUnreadable) {
  // Leaving out "data" is allowed, but an explicit null is not. Columns count from 1 and point at
  // the last character read: in {"data":null} the null fills columns 9 to 12, hence 12. A missing
  // field is reported at the closing brace of its object.
  const std::pair<std::string, std::string> cases[] = {
      {R"({"data":null})", "invalid type: null, expected a sequence at line 1 column 12"},
      {R"({"data":[{"attributes":{}}]})", "missing field `id` at line 1 column 26"},
      {R"({"data":[{"id":1}]})", "missing field `attributes` at line 1 column 17"},
      {R"({"data":[{"id":1,"attributes":{"slug":null}}]})",
       "invalid type: null, expected a string at line 1 column 42"},
      {R"({"data":[],"data":[]})", "duplicate field `data` at line 1 column 17"},
      {R"({"meta":{"pagination":{"page":-1}}})",
       "invalid value: integer `-1`, expected u32 at line 1 column 32"},
  };
  for (const auto& [body, text] : cases) {
    EXPECT_EQ(test::read_error<StrapiResponse>(body), text) << body;
  }
}

}  // namespace
}  // namespace fernwick::social::news
