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

/// Decodes an application/x-www-form-urlencoded query and returns the value of the first pair
/// named `name` ("+" as space, percent-escapes decoded).
std::optional<std::string> form_value(std::string_view query, std::string_view name);

}  // namespace fernwick::app
