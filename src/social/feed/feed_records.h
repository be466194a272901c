#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "serde/enum.h"
#include "serde/ordered_value.h"
#include "serde/record.h"
#include "serde/std_codecs.h"
#include "serde/value.h"

namespace fernwick::social::feed {

/// The filter and position of one feed page, as the page sends it. Every member is optional and
/// passed on unchanged.
struct FeedQuery {
  std::optional<std::string> cursor;
  std::optional<std::uint32_t> limit;
  std::optional<std::string> kind;
  std::optional<std::string> author;
  std::optional<std::string> tag;
  std::optional<std::string> query;
  std::optional<std::string> mode;
};

}  // namespace fernwick::social::feed

template <>
struct fernwick::serde::Record<fernwick::social::feed::FeedQuery> {
  using T = fernwick::social::feed::FeedQuery;
  static constexpr std::string_view name = "FeedQuery";
  static constexpr auto fields =
      std::tuple{field("cursor", &T::cursor), field("limit", &T::limit), field("kind", &T::kind),
                 field("author", &T::author), field("tag", &T::tag),     field("query", &T::query),
                 field("mode", &T::mode)};
};

namespace fernwick::social::feed {

/// One page of posts of the feed or the bookmarks: the posts as the service wrote them and the
/// cursor of the next page (read from `nextCursor` or `next_cursor`, written as `nextCursor`).
struct FeedPage {
  std::vector<serde::OrderedValue> items;
  std::optional<std::string> next_cursor;
};

}  // namespace fernwick::social::feed

template <>
struct fernwick::serde::Record<fernwick::social::feed::FeedPage> {
  using T = fernwick::social::feed::FeedPage;
  static constexpr std::string_view name = "FeedPage";
  static constexpr auto fields = std::tuple{
      field("items", &T::items).defaulted(),
      field("nextCursor", &T::next_cursor).alias("next_cursor"),
  };
};

namespace fernwick::social::feed {

/// What a report is about.
enum class ReportTarget : std::uint8_t { Post, Comment, Profile };

}  // namespace fernwick::social::feed

template <>
struct fernwick::serde::Enum<fernwick::social::feed::ReportTarget> {
  using E = fernwick::social::feed::ReportTarget;
  static constexpr auto variants = std::array{
      variant(E::Post, "post"),
      variant(E::Comment, "comment"),
      variant(E::Profile, "profile"),
  };
};

namespace fernwick::social::feed {

/// The body of a filed report: the ticked reasons, and the two remarks only when they hold
/// more than white space (sent exactly as the page wrote them).
struct ReportBody {
  std::optional<std::string> comment;
  std::vector<std::string> reasons;
  std::optional<std::string> stolen_from;
};

}  // namespace fernwick::social::feed

template <>
struct fernwick::serde::Record<fernwick::social::feed::ReportBody> {
  using T = fernwick::social::feed::ReportBody;
  static constexpr std::string_view name = "ReportBody";
  static constexpr auto fields = std::tuple{
      field("comment", &T::comment).skip_if_absent(),
      field("reasons", &T::reasons),
      field("stolenFrom", &T::stolen_from).skip_if_absent(),
  };
};

namespace fernwick::social::feed {

/// The report body from the page's arguments: blank remarks (empty or Unicode white space only)
/// are left out, the others kept untrimmed.
ReportBody report_body(std::vector<std::string> reasons, std::optional<std::string> stolen_from,
                       std::optional<std::string> comment);

/// The path of the report of a post, comment or profile: "{posts,comments,profiles}/{}/report"
/// with the identifier as one encoded path segment.
std::string report_path(ReportTarget target, std::string_view context, std::string_view id);

}  // namespace fernwick::social::feed
