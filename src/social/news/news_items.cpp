/*
 * Flattens the server's nested posts into the page's news items and copies the page numbers
 * across.
 */
#include "social/news/news_items.h"

namespace fernwick::social::news {
namespace {

std::optional<std::string> thumbnail_url(const std::optional<StrapiThumbnail>& thumbnail) {
  // Checked from the outside in, since each level may be accessed only once the one before it is
  // known to exist.
  if (!thumbnail || !thumbnail->data || !thumbnail->data->attributes) return std::nullopt;
  return absolute_news_url(thumbnail->data->attributes->url);
}

}  // namespace

std::optional<std::string> absolute_news_url(std::string_view url) {
  if (url.empty()) return std::nullopt;
  if (url.starts_with("http")) return std::string(url);
  // "/uploads/a.png" supplies the separating slash itself; the base ends without one.
  return std::string(kNewsCmsBaseUrl) + std::string(url);
}

std::vector<NewsItem> news_items_from_posts(std::vector<StrapiPost> posts) {
  std::vector<NewsItem> items;
  items.reserve(posts.size());
  for (StrapiPost& post : posts) {
    StrapiAttributes& a = post.attributes;
    // A post without page content gets empty texts here, so it stays in the list.
    StrapiPageContent content = a.page.value_or(StrapiPageContent{});
    // The values are matched by position, so their order must follow NewsItem's members; swapping
    // two strings would still compile.
    items.push_back({post.id, std::move(a.slug), std::move(content.title),
                     std::move(content.description), std::move(content.body), std::move(a.category),
                     std::move(a.creation_date), thumbnail_url(a.thumbnail)});
  }
  return items;
}

NewsPage news_page(StrapiResponse response) {
  NewsPage page;
  // Moves the posts alone; meta stays intact for the lines below.
  page.items = news_items_from_posts(std::move(response.data));
  if (response.meta && response.meta->pagination) {
    const StrapiPagination& numbers = *response.meta->pagination;
    page.page = numbers.page;
    page.page_count = numbers.page_count;
    page.total = numbers.total;
  }
  return page;
}

}  // namespace fernwick::social::news
