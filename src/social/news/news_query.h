#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fernwick::social::news {

/// What the page asks of the news: a page of a size, in a language, optionally searched by
/// title and limited to categories (none: all of them).
struct NewsQuery {
  std::uint32_t page = 0;
  std::uint32_t page_size = 0;
  std::string locale;
  std::string search;
  std::vector<std::string> categories;
};

/// The request URL of a news page: "/api/posts", or "/api/post/categories/{}" with each
/// category encoded and joined by ","; then the query form-url-encoded in this order: locale,
/// populate, pagination[pageSize], pagination[page], sort, and the title filter only when the
/// search holds more than white space (sent untrimmed). A category list that still would not
/// name one path segment is refused with SocialError.
std::string news_url(const NewsQuery& query);

}  // namespace fernwick::social::news
