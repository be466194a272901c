/*
 * Builds library paths from the current settings and decides which ids may become file names. Both
 * path builders test the id before joining it to the folder.
 */
#include "skins/library/library_paths.h"

#include <string>

#include "settings/common_config.h"
#include "settings/game_dirs.h"
#include "skins/library/library_error.h"

namespace fernwick::skins::library {
namespace {

std::filesystem::path file_of(std::string_view id, std::string_view suffix) {
  if (!is_plain_id(id)) throw LibraryError("Invalid filename");
  return skin_library_dir() / (std::string(id) + std::string(suffix));
}

}  // namespace

std::filesystem::path skin_library_dir() {
  return settings::COMMON_CONFIG->with([](const settings::CommonConfiguration& c) {
    return settings::default_game_dir(c) / "launcher_skins";
  });
}

bool is_plain_id(std::string_view id) {
  // The explicit length 4 keeps the NUL in the set; a view made from the literal alone would end
  // before it. "a:b" is refused, while "a..b" passes.
  return !id.empty() && id != "." && id != ".." &&
         id.find_first_of(std::string_view("/\\:\0", 4)) == std::string_view::npos;
}

void require_plain_id(std::string_view id) {
  if (!is_plain_id(id)) throw LibraryError(kSkinNotFound);
}

std::filesystem::path saved_skin_path(std::string_view id) { return file_of(id, ".png"); }

std::filesystem::path saved_skin_cape_path(std::string_view id) { return file_of(id, ".cape.png"); }

}  // namespace fernwick::skins::library
