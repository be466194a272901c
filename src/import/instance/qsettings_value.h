#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace fernwick::import::instance {

/// The lines of an INI file as Qt's QSettings reads them, trimmed, comments and empty lines
/// dropped: a line ends at a line break outside double quotes that no backslash escapes, and an
/// unquoted ";" begins a comment that runs to the end of its line.
std::vector<std::string_view> qsettings_lines(std::string_view text);

/// A value (the text after the first "=" of a line) as QSettings means it: its escapes read,
/// its quotes removed, unquoted spaces at either end dropped, and "@@", "@String(...)",
/// "@ByteArray(...)" and "@Invalid()" taken as the text they stand for. A list of values
/// (unquoted commas) stays one text, commas and all.
std::string qsettings_value(std::string_view raw);

}  // namespace fernwick::import::instance
