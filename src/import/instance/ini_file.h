#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace fernwick::import::instance {

/// The keys of one INI section (the last value of a key given twice).
using IniSection = std::map<std::string, std::string, std::less<>>;

/// An INI file as the MMC family writes instance.cfg: "[Section]" headers, "key=value" lines
/// split at the first "=", keys and values trimmed; lines starting with ";" or "#" are comments.
/// A value in double quotes is unquoted with the escapes \" \\ \n \t \r. Keys before any header
/// form the section-less part.
struct IniFile {
  IniSection loose;  ///< keys before the first header
  std::map<std::string, IniSection, std::less<>> sections;

  /// The section of that exact name.
  const IniSection* section(std::string_view name) const;
};

/// Reads INI text; a leading UTF-8 byte-order mark is skipped. Never fails.
IniFile parse_ini(std::string_view text);

}  // namespace fernwick::import::instance
