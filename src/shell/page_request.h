#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace fernwick::shell {

class PageFileMap;

/// A page file chosen for a request path, with its content type.
struct PageResponse {
  std::string key;
  std::string body;
  std::string content_type;
};

/// Answers a request path (without query and fragment) from the page files: percent-decoding,
/// then the exact key, then the fallbacks "{name}.html", "{name}/index.html" and "index.html".
/// Nothing only when even "/index.html" is missing.
std::optional<PageResponse> resolve_page_request(const PageFileMap& files, std::string_view path);

/// Percent-decodes `text` and reads it as UTF-8, replacing invalid sequences by U+FFFD.
std::string percent_decode_lossy(std::string_view text);

/// The content type of a page file: from its content when recognised (images, fonts, HTML),
/// otherwise from the extension of `name`.
std::string content_type_for(std::string_view content, std::string_view name);

}  // namespace fernwick::shell
