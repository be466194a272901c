#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "import/legacy/legacy_version_file.h"

namespace fernwick::import::legacy {

/// group:artifact:version[:classifier] of a library name ("@ext" dropped).
struct LibraryCoordinate {
  std::string group;
  std::string artifact;
  std::string version;
  std::optional<std::string> classifier;  ///< everything after the third ":", possibly empty

  bool operator==(const LibraryCoordinate&) const = default;
};

std::optional<LibraryCoordinate> parse_library_coordinate(std::string_view name);

/// The jar's path below a libraries folder; nothing when a part is empty, "." or "..", or holds
/// "/", ":" or "\".
std::optional<std::filesystem::path> library_jar_path(const LibraryCoordinate& coordinate);

/// "group:artifact" or "group:artifact::classifier": the first library of a key wins.
std::optional<std::string> library_key(const LegacyLibrary& library);

/// Whether the library's rules let it load on Windows (the rules the launcher wrote its files
/// for): no rules yes, an empty list no, else the last rule that concerns Windows decides.
bool library_applies_on_windows(const LegacyLibrary& library);

/// The mod jars among the libraries (type "mod", or no type and `mod` true) that exist below
/// the libraries folder, in order.
std::vector<std::filesystem::path> mod_library_files(const std::filesystem::path& libraries_dir,
                                                     const std::vector<LegacyLibrary>& libraries);

/// Whether a base version id reads as a version of at least 1.7.10 ("1.8" reads as 1.8.0; a
/// pre-release of 1.7.10 is lower); false when it cannot be read.
bool at_least_1_7_10(std::string_view version);

}  // namespace fernwick::import::legacy
