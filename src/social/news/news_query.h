#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "serde/record.h"
#include "serde/std_codecs.h"

namespace fernwick::social::news {

/// What the page asks of the news (the arguments of get_news): a page of a size, in a language,
/// optionally searched by title and limited to categories (none: all of them).
struct NewsQuery {
  std::uint32_t page = 0;
  std::uint32_t page_size = 0;
  std::string locale;
  std::string search;
  std::vector<std::string> categories;
};

}  // namespace fernwick::social::news

template <>
struct fernwick::serde::Record<fernwick::social::news::NewsQuery> {
  using T = fernwick::social::news::NewsQuery;
  static constexpr std::string_view name = "NewsQuery";
  static constexpr auto fields = std::tuple{
      field("page", &T::page), field("pageSize", &T::page_size), field("locale", &T::locale),
      field("search", &T::search), field("categories", &T::categories)};
};

namespace fernwick::social::news {

/// The request URL of a news page: "/api/posts", or "/api/post/categories/{}" with each
/// category encoded and joined by ","; then the query form-url-encoded in this order: locale,
/// populate, pagination[pageSize], pagination[page], sort, and the title filter only when the
/// search holds more than white space (sent untrimmed). A category list that still would not
/// name one path segment is refused with SocialError.
std::string news_url(const NewsQuery& query);

}  // namespace fernwick::social::news
