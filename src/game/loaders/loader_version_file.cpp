/*
 * Turns a loader's version text into a file the launcher can find by id: it checks the id, parses
 * the text, overrides the id and writes the result. Nothing is created on disk until both inputs
 * have passed.
 */
#include "game/loaders/loader_version_file.h"

#include <fmt/format.h>

#include "core/error.h"
#include "game/loaders/maven_path.h"
#include "platform/atomic_file.h"
#include "serde/error.h"
#include "serde/json.h"
#include "serde/value.h"
#include "util/file/path_inside.h"

namespace fernwick::game::loaders {

std::expected<std::filesystem::path, std::string> write_loader_version_file(
    const std::filesystem::path& game_dir, std::string_view id, std::string_view version_text) {
  auto folder = util::file::path_inside(game_dir / "versions", id);
  // The id names both the folder and the file, so one such as "a/b" is refused even though it
  // would stay under versions.
  if (!folder || id.find_first_of("/\\") != std::string_view::npos)
    return std::unexpected(fmt::format("Version id \"{}\" is not a folder name", id));
  serde::Value manifest;
  try {
    manifest = serde::parse_value(version_text);
  } catch (const serde::Error& error) {
    return std::unexpected(fmt::format("Version file {} is not JSON: {}", id, error.what()));
  }
  if (!manifest.is_object())
    return std::unexpected(fmt::format("Version file {} is not a JSON object", id));
  // Replaces whatever id the text carried, so it agrees with the folder and file name.
  manifest.set("id", std::string(id));
  const auto path = *folder / fmt::format("{}.json", id);
  try {
    std::filesystem::create_directories(*folder);
    platform::atomic_write_file(path, serde::to_json(manifest));
  } catch (const std::exception& error) {
    return std::unexpected(std::string(error.what()));
  }
  return path;
}

}  // namespace fernwick::game::loaders
