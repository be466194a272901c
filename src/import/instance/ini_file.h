#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace fernwick::import::instance {

/// The keys of one INI section (the last value of a key given twice).
using IniSection = std::map<std::string, std::string, std::less<>>;

/// An INI file as the MMC family writes instance.cfg: "[Section]" headers and "key=value" lines
/// split at the first "=", keys trimmed. Keys before any header form the section-less part.
///
/// Two writers made these files, and each value is read back as its writer meant it:
/// - Prism Launcher writes through Qt's QSettings, and its files hold the key ConfigVersion,
///   found as QSettings reads lines: ended by a carriage return, a line feed or both.
///   Values are unescaped as QSettings does (\n \t \r \a \b \f \v \" \' \? \\, \x with the
///   hexadecimal code of a UTF-16 unit, octal escapes, a backslash before a line break joining
///   two lines); double quotes enclose text whose spaces and ";" are kept; an unquoted ";"
///   begins a comment; a leading "@@" stands for "@", and "@String(...)" / "@ByteArray(...)"
///   for their text. A file of ConfigVersion 1.1 then loses one pair of double quotes around a
///   value that holds ";", "=" or ",", as Prism reads it.
/// - MultiMC (and PolyMC, and Prism before it used QSettings) writes the lines itself: \n, \t,
///   \# and \\ are a line break, a tab, "#" and a backslash, a backslash before any other
///   character stands for that character, an unescaped "#" begins a comment, and quotes are
///   plain text, but for one pair around a whole value that holds ";", "=" or ",", which Prism
///   drops when it reads such a file. Its lines end at a line feed only (it writes a carriage
///   return of a value as it is); one before the line feed is trimmed.
struct IniFile {
  IniSection loose;  ///< keys before the first header
  std::map<std::string, IniSection, std::less<>> sections;

  /// The section of that exact name.
  const IniSection* section(std::string_view name) const;
};

/// Reads INI text; a leading UTF-8 byte-order mark is skipped. Never fails.
IniFile parse_ini(std::string_view text);

}  // namespace fernwick::import::instance
