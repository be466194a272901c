/*
 * Picks single items out of the raw text of an HTTP request without building a header table.
 * Results are views into the caller's text, which must outlive them.
 */
#include "media/request_head.h"

#include "util/text/utf8.h"

namespace fernwick::media {

std::optional<std::string_view> find_header_value(std::string_view head, std::string_view name) {
  while (!head.empty()) {
    const std::size_t end = head.find('\n');
    std::string_view line = head.substr(0, end);
    // Without the npos case, end + 1 would wrap to 0 and the loop would read the same text
    // forever.
    head = end == std::string_view::npos ? std::string_view() : head.substr(end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    // Splitting at the first colon keeps later ones in the value, as in "Host: localhost:80".
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    if (util::text::equals_ascii_ci(util::text::trim_unicode_whitespace(line.substr(0, colon)),
                                    name)) {
      return util::text::trim_unicode_whitespace(line.substr(colon + 1));
    }
  }
  return std::nullopt;
}

std::optional<RequestLine> parse_request_line(std::string_view head) {
  const auto words = util::text::split_unicode_whitespace(head);
  if (words.size() < 2) return std::nullopt;
  return RequestLine{words[0], words[1]};
}

std::string_view path_of_target(std::string_view target) {
  return target.substr(0, target.find('?'));
}

}  // namespace fernwick::media
