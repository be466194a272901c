/*
 * Translates Maven coordinates into repository locations in two ways. The first builds plain
 * strings and checks only the number of parts, while the second also handles an extension and
 * checks each piece before it joins a path.
 */
#include "game/loaders/maven_path.h"

#include <algorithm>
#include <ranges>
#include <vector>

#include <fmt/format.h>

namespace fernwick::game::loaders {
namespace {

// Adjacent separators give an empty part: "a::b" becomes "a", "" and "b".
std::vector<std::string> split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  for (auto part : std::views::split(text, separator)) parts.emplace_back(part.begin(), part.end());
  return parts;
}

bool plain_name(std::string_view part) {
  // The explicit length 3 keeps the NUL in the searched set; without it the literal would end
  // there.
  return !part.empty() && part != "." && part != ".." &&
         part.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

}  // namespace

std::expected<MavenPath, std::string> maven_coordinate_path(std::string_view coordinate) {
  auto parts = split(coordinate, ':');
  if (parts.size() < 3)
    return std::unexpected(fmt::format("Invalid Maven coordinate: {}", coordinate));
  std::string group = parts[0];
  std::ranges::replace(group, '.', '/');
  MavenPath path;
  // For example, "org.demo:tool:1.2" gives "org/demo/tool/1.2" and "tool-1.2.jar".
  path.directory = fmt::format("{}/{}/{}", group, parts[1], parts[2]);
  path.file_name = parts.size() >= 4 ? fmt::format("{}-{}-{}.jar", parts[1], parts[2], parts[3])
                                     : fmt::format("{}-{}.jar", parts[1], parts[2]);
  return path;
}

std::expected<std::filesystem::path, std::string> artifact_relative_path(
    std::string_view coordinate) {
  auto invalid = [&] {
    return std::unexpected(fmt::format("Invalid Maven coordinate: {}", coordinate));
  };
  std::string_view body = coordinate;
  std::string extension = "jar";
  // The extension comes off before the split, so "org.demo:tool:1.2:client@zip" ends as
  // org/demo/tool/1.2/tool-1.2-client.zip.
  if (auto at = body.rfind('@'); at != std::string_view::npos) {
    extension = std::string(body.substr(at + 1));
    body = body.substr(0, at);
    if (!plain_name(extension)) return invalid();
  }
  auto parts = split(body, ':');
  if (parts.size() < 3 || parts.size() > 4) return invalid();
  for (const auto& part : parts)
    if (!plain_name(part)) return invalid();
  std::filesystem::path path;
  // The group is checked again piece by piece, because "a..b" passes as a whole but splits into an
  // empty piece.
  for (const auto& group_part : split(parts[0], '.')) {
    if (!plain_name(group_part)) return invalid();
    path /= group_part;
  }
  const std::string file = parts.size() == 4
                               ? fmt::format("{}-{}-{}.{}", parts[1], parts[2], parts[3], extension)
                               : fmt::format("{}-{}.{}", parts[1], parts[2], extension);
  return path / parts[1] / parts[2] / file;
}

}  // namespace fernwick::game::loaders
