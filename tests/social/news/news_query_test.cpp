/*
 * Pins the exact news URL built from a query, both path and parameter order. Without categories
 * the plain listing is addressed; with them, they become one comma-separated path segment.
 */
#include "social/news/news_query.h"

#include <gtest/gtest.h>

#include "social/social_error.h"

namespace fernwick::social::news {
namespace {

TEST(NewsQueryTest, TheQueryIsFormEncodedInItsOrder) {
  struct Case {
    NewsQuery query;
    std::string url;
  };
  const std::string fixed = "populate=page%2Cthumbnail";
  // The path and the query are escaped differently: a space in a category becomes %20, one in the
  // search text becomes a plus. Commas between categories stay literal. A search of blanks only
  // adds no filter, yet " mods " keeps its outer spaces, and an empty locale is still sent as
  // "locale=".
  const Case cases[] = {
      {{1, 12, "en", "", {}},
       "https://cms.fernwick.app/api/posts?locale=en&" + fixed +
           "&pagination%5BpageSize%5D=12&pagination%5Bpage%5D=1&sort=creationDate%3Adesc"},
      {{2, 4, "", " \t ", {"version", "news"}},
       "https://cms.fernwick.app/api/post/categories/version,news?locale=&" + fixed +
           "&pagination%5BpageSize%5D=4&pagination%5Bpage%5D=2&sort=creationDate%3Adesc"},
      {{1, 12, "ru", " mods ", {}},
       "https://cms.fernwick.app/api/posts?locale=ru&" + fixed +
           "&pagination%5BpageSize%5D=12&pagination%5Bpage%5D=1&sort=creationDate%3Adesc"
           "&filters%5Bpage%5D%5Btitle%5D%5B%24containsi%5D=+mods+"},
      {{1, 1, "en", "", {"a b", "../x", "c?d"}},
       "https://cms.fernwick.app/api/post/categories/a%20b,..%2Fx,c%3Fd?locale=en&" + fixed +
           "&pagination%5BpageSize%5D=1&pagination%5Bpage%5D=1&sort=creationDate%3Adesc"},
  };
  for (const Case& c : cases) EXPECT_EQ(news_url(c.query), c.url);
}

// Dots are left unescaped, so "." and ".." would act as path steps; "../x" is accepted above
// because its slash is escaped.
TEST(NewsQueryTest, CategoriesThatNameNoSegmentAreRefused) {
  for (const std::vector<std::string>& categories :
       {std::vector<std::string>{".."}, std::vector<std::string>{"."},
        std::vector<std::string>{""}}) {
    EXPECT_THROW(news_url({1, 1, "en", "", categories}), SocialError);
  }
}

}  // namespace
}  // namespace fernwick::social::news
