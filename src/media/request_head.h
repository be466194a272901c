#pragma once

#include <optional>
#include <string_view>

namespace fernwick::media {

/// The value of the first line "name: value" whose name matches without regard to ASCII case;
/// name and value are trimmed of Unicode white space. Every line is walked, the request line and
/// anything after the head included, as the listeners have always done.
std::optional<std::string_view> find_header_value(std::string_view head, std::string_view name);

/// Method and target: the first two white-space separated words of the head.
struct RequestLine {
  std::string_view method;
  std::string_view target;
};

/// The request line, or nothing when the head has fewer than two words.
std::optional<RequestLine> parse_request_line(std::string_view head);

/// The target without its query: everything before the first "?".
std::string_view path_of_target(std::string_view target);

}  // namespace fernwick::media
