/*
 * Builds the URL of a news page from the query: the path depends on the categories, the parameters
 * on the rest.
 */
#include "social/news/news_query.h"

#include "net/http/form_encoding.h"
#include "social/news/news_items.h"
#include "social/path_segment.h"
#include "util/text/percent.h"
#include "util/text/utf8.h"

namespace fernwick::social::news {
namespace {

std::string news_path(const std::vector<std::string>& categories) {
  if (categories.empty()) return std::string(kNewsCmsBaseUrl) + "/api/posts";
  std::string joined;
  for (const std::string& category : categories) {
    if (!joined.empty()) joined += ',';
    // Each category is encoded before joining, so the separating commas are added unencoded: "a"
    // and "b" give "a,b".
    joined += util::text::url_encode(category);
  }
  // The list is already encoded, so it is checked and not encoded again, which would turn a "%"
  // into "%25".
  return std::string(kNewsCmsBaseUrl) + "/api/post/categories/" +
         checked_segment("news", std::move(joined));
}

}  // namespace

std::string news_url(const NewsQuery& query) {
  net::http::HeaderList pairs = {
      {"locale", query.locale},
      {"populate", "page,thumbnail"},
      {"pagination[pageSize]", std::to_string(query.page_size)},
      {"pagination[page]", std::to_string(query.page)},
      {"sort", "creationDate:desc"},
  };
  // The trimmed text decides whether to filter; the original is what is sent.
  if (!util::text::trim_unicode_whitespace(query.search).empty())
    pairs.emplace_back("filters[page][title][$containsi]", query.search);
  return net::http::append_query(news_path(query.categories), pairs);
}

}  // namespace fernwick::social::news
