/*
 * Joins an untrusted relative path to a root piece by piece, refusing the whole text at the first
 * bad piece. The check is purely textual: the disk is not consulted and links are not resolved.
 */
#include "util/file/path_inside.h"

#include <fmt/format.h>

namespace fernwick::util::file {

std::expected<std::filesystem::path, std::string> path_inside(const std::filesystem::path& root,
                                                              std::string_view relative) {
  auto refuse = [&] {
    return std::unexpected(fmt::format("Path {} leaves the folder {}", relative, root.string()));
  };
  if (relative.find('\0') != std::string_view::npos || relative.starts_with('/') ||
      relative.starts_with('\\'))
    return refuse();
  std::filesystem::path joined = root;
  bool any = false;
  std::string_view rest = relative;
  while (!rest.empty()) {
    const auto end = rest.find_first_of("/\\");
    const std::string_view piece = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    // Empty and "." pieces are dropped, so "a//./b\c" gives a, b and c.
    if (piece.empty() || piece == ".") continue;
    // Catches a drive such as "C:" in any position, not just the first.
    if (piece == ".." || (piece.size() >= 2 && piece[1] == ':')) return refuse();
    joined /= piece;
    any = true;
  }
  // Texts like "." or "./" name nothing below the root.
  if (!any) return refuse();
  return joined;
}

bool stays_inside(std::string_view relative) { return path_inside({}, relative).has_value(); }

}  // namespace fernwick::util::file
