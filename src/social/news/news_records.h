/*
 * Defines both ends of the news conversion: the Strapi types are decoded from the server's JSON,
 * and NewsItem and NewsPage are what the page receives. news_page carries the data from the first
 * group to the second. Each Record maps JSON keys to members and follows its struct directly,
 * ahead of the next type that contains it. Most gaps in an answer are tolerated, as texts, numbers
 * and the post list have defaults and nested objects are optional; a post's id and attributes have
 * neither.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "serde/record.h"
#include "serde/std_codecs.h"

// The news server's answer in its REST form (every entry an object with `id` and `attributes`,
// media wrapped in `data`, page numbers in `meta.pagination`), and the page's news records.

namespace fernwick::social::news {

// The listing's numbers, which news_page copies unchanged into NewsPage.
struct StrapiPagination {
  std::uint32_t page = 0;
  std::uint32_t page_count = 0;
  std::uint32_t total = 0;
};

}  // namespace fernwick::social::news

// Each key has its own default, so {"page": 2} decodes to page 2 with page_count and total at 0.
// The server's key is "pageCount", whereas NewsPage writes "page_count".
template <>
struct fernwick::serde::Record<fernwick::social::news::StrapiPagination> {
  using T = fernwick::social::news::StrapiPagination;
  static constexpr std::string_view name = "StrapiPagination";
  static constexpr auto fields = std::tuple{field("page", &T::page).defaulted(),
                                            field("pageCount", &T::page_count).defaulted(),
                                            field("total", &T::total).defaulted()};
};

namespace fernwick::social::news {

// Without pagination the NewsPage keeps its initial zeros.
struct StrapiMeta {
  std::optional<StrapiPagination> pagination;
};

}  // namespace fernwick::social::news

// The field is optional and not defaulted, so missing pagination stays apart from pagination whose
// numbers are 0.
template <>
struct fernwick::serde::Record<fernwick::social::news::StrapiMeta> {
  using T = fernwick::social::news::StrapiMeta;
  static constexpr std::string_view name = "StrapiMeta";
  static constexpr auto fields = std::tuple{field("pagination", &T::pagination)};
};

namespace fernwick::social::news {

/// The post's text.
struct StrapiPageContent {
  std::string title;
  std::string description;
  std::string body;
};

}  // namespace fernwick::social::news

// A text may be missing by itself: {"title": "A"} decodes to that title with an empty description
// and body.
template <>
struct fernwick::serde::Record<fernwick::social::news::StrapiPageContent> {
  using T = fernwick::social::news::StrapiPageContent;
  static constexpr std::string_view name = "StrapiPageContent";
  static constexpr auto fields = std::tuple{field("title", &T::title).defaulted(),
                                            field("description", &T::description).defaulted(),
                                            field("body", &T::body).defaulted()};
};

namespace fernwick::social::news {

/// The uploaded file itself; resized variants are ignored.
struct StrapiThumbnailAttributes {
  // Either absolute or relative to the server; absolute_news_url settles which before the page
  // sees it.
  std::string url;
};

}  // namespace fernwick::social::news

// A missing url decodes to an empty text, which absolute_news_url turns into no image, so the post
// itself survives.
template <>
struct fernwick::serde::Record<fernwick::social::news::StrapiThumbnailAttributes> {
  using T = fernwick::social::news::StrapiThumbnailAttributes;
  static constexpr std::string_view name = "StrapiThumbnailAttributes";
  static constexpr auto fields = std::tuple{field("url", &T::url).defaulted()};
};

namespace fernwick::social::news {

// The middle layer of the chain thumbnail, data, attributes, url. thumbnail_url must test it
// before going deeper.
struct StrapiThumbnailData {
  std::optional<StrapiThumbnailAttributes> attributes;
};

}  // namespace fernwick::social::news

// Missing attributes leave the member empty, and the item then has no image.
template <>
struct fernwick::serde::Record<fernwick::social::news::StrapiThumbnailData> {
  using T = fernwick::social::news::StrapiThumbnailData;
  static constexpr std::string_view name = "StrapiThumbnailData";
  static constexpr auto fields = std::tuple{field("attributes", &T::attributes)};
};

namespace fernwick::social::news {

// The outer media wrapper. It can be present while its data is not, so having a thumbnail object
// does not yet mean having a picture.
struct StrapiThumbnail {
  std::optional<StrapiThumbnailData> data;
};

}  // namespace fernwick::social::news

template <>
struct fernwick::serde::Record<fernwick::social::news::StrapiThumbnail> {
  using T = fernwick::social::news::StrapiThumbnail;
  static constexpr std::string_view name = "StrapiThumbnail";
  static constexpr auto fields = std::tuple{field("data", &T::data)};
};

namespace fernwick::social::news {

// What a post holds besides its id. The page and thumbnail members match the "page,thumbnail" that
// news_url asks the server to populate; both may still be absent.
struct StrapiAttributes {
  std::string slug;
  std::string creation_date;  ///< as the server wrote it, never parsed
  std::string category;
  std::optional<StrapiPageContent> page;
  std::optional<StrapiThumbnail> thumbnail;
};

}  // namespace fernwick::social::news

// The date is read from "creationDate" here but written as "creation_date" by NewsItem, so
// renaming a key on one side does not carry over to the other.
template <>
struct fernwick::serde::Record<fernwick::social::news::StrapiAttributes> {
  using T = fernwick::social::news::StrapiAttributes;
  static constexpr std::string_view name = "StrapiAttributes";
  static constexpr auto fields = std::tuple{
      field("slug", &T::slug).defaulted(), field("creationDate", &T::creation_date).defaulted(),
      field("category", &T::category).defaulted(), field("page", &T::page),
      field("thumbnail", &T::thumbnail)};
};

namespace fernwick::social::news {

// The id sits beside the attributes and not inside them; NewsItem brings both onto one level.
struct StrapiPost {
  std::int64_t id = 0;
  StrapiAttributes attributes;
};

}  // namespace fernwick::social::news

// Neither field has a default, but the attributes may be an empty object: {"id": 7, "attributes":
// {}} gives an item with id 7, empty texts and no image.
template <>
struct fernwick::serde::Record<fernwick::social::news::StrapiPost> {
  using T = fernwick::social::news::StrapiPost;
  static constexpr std::string_view name = "StrapiPost";
  static constexpr auto fields =
      std::tuple{field("id", &T::id), field("attributes", &T::attributes)};
};

namespace fernwick::social::news {

/// The whole answer body.
struct StrapiResponse {
  // Stays empty when the key is missing, which gives a page without items and not an error.
  std::vector<StrapiPost> data;
  std::optional<StrapiMeta> meta;
};

}  // namespace fernwick::social::news

template <>
struct fernwick::serde::Record<fernwick::social::news::StrapiResponse> {
  using T = fernwick::social::news::StrapiResponse;
  static constexpr std::string_view name = "StrapiResponse";
  static constexpr auto fields =
      std::tuple{field("data", &T::data).defaulted(), field("meta", &T::meta)};
};

namespace fernwick::social::news {

/// One news post as the page shows it.
struct NewsItem {
  // From here on the member order matters: news_items_from_posts fills the item by position.
  std::int64_t id = 0;
  std::string slug;
  // The title, description and body come from the post's page content and are empty when it has
  // none.
  std::string title;
  std::string description;
  std::string body;
  std::string category;
  std::string creation_date;
  std::optional<std::string> image;  ///< an absolute URL for get_news_image
};

}  // namespace fernwick::social::news

// The image field lacks skip_if_absent, so an item without a picture still carries the "image"
// key. These keys are what the page reads, in snake case unlike the server's.
template <>
struct fernwick::serde::Record<fernwick::social::news::NewsItem> {
  using T = fernwick::social::news::NewsItem;
  static constexpr std::string_view name = "NewsItem";
  static constexpr auto fields = std::tuple{field("id", &T::id),
                                            field("slug", &T::slug),
                                            field("title", &T::title),
                                            field("description", &T::description),
                                            field("body", &T::body),
                                            field("category", &T::category),
                                            field("creation_date", &T::creation_date),
                                            field("image", &T::image)};
};

namespace fernwick::social::news {

/// One page of news with the listing's page numbers (all 0 when the server gave none).
struct NewsPage {
  std::vector<NewsItem> items;
  // These three numbers are the server's own and are not derived from items, so total can exceed
  // the number of items held here.
  std::uint32_t page = 0;
  std::uint32_t page_count = 0;
  std::uint32_t total = 0;
};

}  // namespace fernwick::social::news

// Encodes the answer of get_news, with each item written through the NewsItem record above.
template <>
struct fernwick::serde::Record<fernwick::social::news::NewsPage> {
  using T = fernwick::social::news::NewsPage;
  static constexpr std::string_view name = "NewsPage";
  static constexpr auto fields =
      std::tuple{field("items", &T::items), field("page", &T::page),
                 field("page_count", &T::page_count), field("total", &T::total)};
};
