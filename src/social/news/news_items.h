#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "social/news/news_records.h"

namespace fernwick::social::news {

/// The news server's origin, built into the program (the host map can lead it elsewhere).
inline constexpr std::string_view kNewsCmsBaseUrl = "https://cms.fernwick.app";

/// One item per post, in order: the page content's texts (empty without one) and the
/// thumbnail's URL made absolute (null when any link of its chain is missing or it is empty).
std::vector<NewsItem> news_items_from_posts(std::vector<StrapiPost> posts);

/// None for an empty text; a text beginning with "http" unchanged; anything else glued right
/// after kNewsCmsBaseUrl.
std::optional<std::string> absolute_news_url(std::string_view url);

/// The page answered for a parsed body: the items and `meta.pagination`'s numbers.
NewsPage news_page(StrapiResponse response);

}  // namespace fernwick::social::news
