/*
 * Splits library names at their colons and builds repository paths and addresses from the parts.
 * The relative path is made by formatting a full address with an empty base and cutting the front,
 * so both follow one layout.
 */
#include "game/install/maven_coordinate.h"

#include <fmt/format.h>

namespace fernwick::game::install {

std::optional<MavenCoordinate> parse_library_name(std::string_view name) {
  const std::size_t first = name.find(':');
  if (first == std::string_view::npos) return std::nullopt;
  const std::size_t second = name.find(':', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  MavenCoordinate coordinate;
  const std::string_view group = name.substr(0, first);
  // Runs once more after the last dot, so a group without dots still gives one part, and "a..b"
  // gives "a", "" and "b".
  for (std::size_t start = 0;;) {
    const std::size_t dot = group.find('.', start);
    coordinate.group.emplace_back(
        group.substr(start, dot == std::string_view::npos ? dot : dot - start));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  coordinate.artifact = name.substr(first + 1, second - first - 1);
  const std::size_t third = name.find(':', second + 1);
  if (third == std::string_view::npos) {
    coordinate.version = name.substr(second + 1);
  } else {
    coordinate.version = name.substr(second + 1, third - second - 1);
    coordinate.classifier = std::string(name.substr(third + 1));
  }
  return coordinate;
}

std::string maven_artifact_url(const MavenCoordinate& coordinate, std::string_view base) {
  const std::string suffix = coordinate.classifier ? "-" + *coordinate.classifier : std::string();
  return fmt::format("{}/{}/{}/{}/{}-{}{}.jar", base, fmt::join(coordinate.group, "/"),
                     coordinate.artifact, coordinate.version, coordinate.artifact,
                     coordinate.version, suffix);
}

std::string maven_relative_path(const MavenCoordinate& coordinate) {
  std::string path = maven_artifact_url(coordinate, "");
  // "a.b:c:1" arrives as "/a/b/c/1/c-1.jar" and leaves as "a/b/c/1/c-1.jar". Empty leading group
  // parts add further slashes, which go as well.
  path.erase(0, path.find_first_not_of('/'));
  return path;
}

std::string join_repository_url(std::string_view base, std::string_view relative_path) {
  // A base that is empty or only slashes is cut to nothing, so the result then starts with a
  // single "/".
  const std::size_t end = base.find_last_not_of('/');
  return fmt::format("{}/{}", base.substr(0, end == std::string_view::npos ? 0 : end + 1),
                     relative_path);
}

}  // namespace fernwick::game::install
