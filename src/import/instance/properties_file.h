#pragma once

#include <map>
#include <string>
#include <string_view>

namespace fernwick::import::instance {

/// A Java .properties text as the legacy launcher writes it: one "key=value" per line (a carriage
/// return before the line feed dropped), "#" and "!" comment lines, the key trimmed, the value's
/// leading white space dropped and its escapes undone (\t \n \f \r, \uXXXX with surrogate pairs
/// joined, a backslash before any other character keeps that character). A line without "=" is
/// passed over; a key given twice keeps the later value. Never fails.
std::map<std::string, std::string, std::less<>> parse_properties(std::string_view text);

}  // namespace fernwick::import::instance
