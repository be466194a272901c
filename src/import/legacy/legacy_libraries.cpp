/*
 * Turns library names into coordinates, and coordinates into jar paths and keys that tell
 * libraries apart. It also decides which libraries apply on Windows and which are mods present on
 * disk, and judges whether a version is recent enough. Names that do not parse give an empty
 * result or are skipped, not reported as errors.
 */
#include "import/legacy/legacy_libraries.h"

#include <charconv>
#include <system_error>
#include <tuple>

#include "util/text/utf8.h"

namespace fernwick::import::legacy {
namespace fs = std::filesystem;
namespace {

bool usable_part(std::string_view part) {
  return !part.empty() && part != "." && part != ".." &&
         part.find_first_of(std::string_view("/:\\\0", 4)) == std::string_view::npos;
}

std::optional<std::uint32_t> version_number(std::string_view part) {
  // A leading zero is refused, though "0" itself is a number. Values beyond 32 bits fail in the
  // conversion below.
  if (part.empty() || (part.size() > 1 && part.front() == '0')) return std::nullopt;
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
  if (error != std::errc() || end != part.data() + part.size()) return std::nullopt;
  return value;
}

bool suffix_part_ok(std::string_view part) {
  if (part.empty()) return false;
  for (const char c : part) {
    const bool ok =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
    if (!ok) return false;
  }
  return true;
}

}  // namespace

std::optional<LibraryCoordinate> parse_library_coordinate(std::string_view name) {
  name = name.substr(0, name.find('@'));
  LibraryCoordinate coordinate;
  std::string* parts[] = {&coordinate.group, &coordinate.artifact, &coordinate.version};
  for (std::string* part : parts) {
    const auto colon = name.find(':');
    if (colon == std::string_view::npos) {
      // Only the version may lack a colon after it: "a:b:1.0" is complete, "a:b" is not.
      if (part != &coordinate.version) return std::nullopt;
      *part = std::string(name);
      name = {};
      break;
    }
    *part = std::string(name.substr(0, colon));
    name.remove_prefix(colon + 1);
    // What remains is kept whole, so "a:b:1:x:y" has the classifier "x:y", and "a:b:1:" has an
    // empty one rather than none.
    if (part == &coordinate.version) coordinate.classifier = std::string(name);
  }
  if (coordinate.group.empty() || coordinate.artifact.empty() || coordinate.version.empty())
    return std::nullopt;
  return coordinate;
}

// Group "com.example", artifact "lib", version "1.0" and classifier "client" give
// com/example/lib/1.0/lib-1.0-client.jar. Each piece is checked before it is joined, so none can
// bring in a separator or a step upwards.
std::optional<fs::path> library_jar_path(const LibraryCoordinate& coordinate) {
  std::string file = coordinate.artifact + "-" + coordinate.version;
  if (coordinate.classifier) file += "-" + *coordinate.classifier;
  file += ".jar";
  fs::path path;
  std::string_view group = coordinate.group;
  for (std::size_t start = 0;;) {
    const auto dot = group.find('.', start);
    const std::string_view piece = group.substr(start, dot - start);
    if (!usable_part(piece)) return std::nullopt;
    path /= std::string(piece);
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  // The classifier is not checked by itself; it is covered as a piece of `file`.
  for (const std::string& part : {coordinate.artifact, coordinate.version, file}) {
    if (!usable_part(part)) return std::nullopt;
    path /= part;
  }
  return path;
}

std::optional<std::string> library_key(const LegacyLibrary& library) {
  const auto coordinate = parse_library_coordinate(library.name);
  if (!coordinate) return std::nullopt;
  // The version is left out on purpose of matching: two versions of one library share a key, so
  // one can replace the other.
  std::string key = coordinate->group + ":" + coordinate->artifact;
  if (coordinate->classifier) key += "::" + *coordinate->classifier;
  return key;
}

bool library_applies_on_windows(const LegacyLibrary& library) {
  if (!library.rules) return true;
  // Walks backwards so that the first rule to decide is the last one written. With "allow" for all
  // systems and then "disallow" for another system, the second is skipped and the first allows the
  // library.
  for (auto rule = library.rules->rbegin(); rule != library.rules->rend(); ++rule) {
    if (rule->os && rule->os->name) {
      const std::string_view name = util::text::trim_unicode_whitespace(*rule->os->name);
      if (!util::text::equals_ascii_ci(name, "win") &&
          !util::text::equals_ascii_ci(name, "windows"))
        continue;
    }
    // A rule without an action allows. An action that is neither word decides nothing, and the
    // rule before it is tried.
    if (!rule->action || *rule->action == "allow") return true;
    if (*rule->action == "disallow") return false;
  }
  return false;
}

std::vector<fs::path> mod_library_files(const fs::path& libraries_dir,
                                        const std::vector<LegacyLibrary>& libraries) {
  std::vector<fs::path> files;
  for (const LegacyLibrary& library : libraries) {
    // A type, when present, overrules the `mod` flag: another type with `mod` true is no mod.
    const bool is_mod = library.type ? *library.type == "mod" : library.mod.value_or(false);
    if (!is_mod) continue;
    const auto coordinate = parse_library_coordinate(library.name);
    if (!coordinate) continue;
    const auto relative = library_jar_path(*coordinate);
    if (!relative) continue;
    std::error_code ec;
    if (fs::is_regular_file(libraries_dir / *relative, ec))
      files.push_back(libraries_dir / *relative);
  }
  return files;
}

bool at_least_1_7_10(std::string_view version) {
  std::string text(version);
  // "1.8" stands for 1.8.0.
  const auto dot = text.find('.');
  // Only a one-digit major number followed by plain digits is completed. "1.8-rc1" stays as it is
  // and fails below for want of a third number.
  if (dot == 1 && text.size() > 2 && text.find('.', 2) == std::string::npos &&
      text.find_first_not_of("0123456789", 2) == std::string::npos && text[0] >= '0' &&
      text[0] <= '9') {
    text += ".0";
  }
  const auto cut = text.find_first_of("+-");
  const std::string_view core = std::string_view(text).substr(0, cut);
  const std::string_view suffix =
      cut == std::string::npos ? std::string_view() : std::string_view(text).substr(cut);
  std::uint32_t numbers[3] = {};
  std::size_t start = 0;
  for (int i = 0; i < 3; ++i) {
    const auto end = core.find('.', start);
    // The first two numbers must be followed by a dot and the third must not, so exactly three are
    // accepted.
    if ((i < 2) == (end == std::string_view::npos)) return false;
    const auto number = version_number(core.substr(start, end - start));
    if (!number) return false;
    numbers[i] = *number;
    start = end + 1;
  }
  bool pre_release = false;
  if (!suffix.empty()) {
    std::string_view rest = suffix.substr(1);
    for (std::size_t at = 0;;) {
      const auto end = rest.find('.', at);
      if (!suffix_part_ok(rest.substr(at, end - at))) return false;
      if (end == std::string_view::npos) break;
      at = end + 1;
    }
    // A "-" suffix marks a pre-release; a "+" suffix does not lower the version.
    pre_release = suffix.front() == '-';
  }
  const auto triple = std::tie(numbers[0], numbers[1], numbers[2]);
  const auto base = std::make_tuple(1u, 7u, 10u);
  // The pre-release mark matters only at equality: "1.7.10-pre4" is too low, while "1.8.0-pre1"
  // already exceeds the base.
  return triple > base || (triple == base && !pre_release);
}

}  // namespace fernwick::import::legacy
