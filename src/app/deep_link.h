#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fernwick::app {

/// The session id of a co-op invitation link `fernwick://join/ID` (or
/// `fernwick://join?session=ID`), trimmed and lower-cased; nothing for any other link or an id that
/// is not 10 to 64 characters of a-z and 0-9. Pure: no logging, no shared state.
std::optional<std::string> parse_deep_link(std::string_view url);

/// The arguments that are links of the application's own scheme, in the given order: what the
/// deep-link facility reports for a launch's argument list.
std::vector<std::string> deep_links_among(const std::vector<std::string>& arguments);

}  // namespace fernwick::app
