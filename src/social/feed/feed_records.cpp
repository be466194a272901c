/*
 * Builds the two halves of a report request that depend on its content: the JSON body and the path
 * it is sent to.
 */
#include "social/feed/feed_records.h"

#include "social/path_segment.h"
#include "util/text/utf8.h"

namespace fernwick::social::feed {
namespace {

// Trimming serves the test alone: " hi " keeps its spaces, while "  " becomes nullopt, which
// skip_if_absent then drops from the JSON.
std::optional<std::string> unless_blank(std::optional<std::string> text) {
  if (text && util::text::trim_unicode_whitespace(*text).empty()) return std::nullopt;
  return text;
}

std::string_view report_collection(ReportTarget target) {
  switch (target) {
    case ReportTarget::Post: return "posts";
    case ReportTarget::Comment: return "comments";
    case ReportTarget::Profile: return "profiles";
  }
  // Reached by a value outside the three enumerators; the function must still return a collection.
  return "posts";
}

}  // namespace

ReportBody report_body(std::vector<std::string> reasons, std::optional<std::string> stolen_from,
                       std::optional<std::string> comment) {
  return {unless_blank(std::move(comment)), std::move(reasons),
          unless_blank(std::move(stolen_from))};
}

std::string report_path(ReportTarget target, std::string_view context, std::string_view id) {
  return std::string(report_collection(target)) + "/" + path_segment(context, id) + "/report";
}

}  // namespace fernwick::social::feed
