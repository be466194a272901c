/*
 * Drops a player's cached pictures by file name prefix, so that a changed skin is not answered
 * from old files. An entry that cannot be removed is passed over and the scan goes on.
 */
#include "skins/client/skin_cache_purge.h"

#include <filesystem>
#include <system_error>

#include "skins/cache/player_image_cache.h"
#include "skins/mojang/profile_lookup_cache.h"

namespace fernwick::skins::client {
namespace fs = std::filesystem;

namespace {

void remove_files_starting_with(const fs::path& folder, const std::string& prefix) {
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // Kept apart from ec, which would end the loop: one unreadable entry does not stop the others.
    std::error_code kind_error;
    // Only files: a folder of that name is not the cache's to remove.
    if (name.starts_with(prefix) && !it->is_directory(kind_error)) {
      std::error_code ignored;
      fs::remove(it->path(), ignored);
    }
  }
}

}  // namespace

void purge_player_skin_cache(const std::string& uuid, const std::optional<std::string>& name) {
  if (name) mojang::profile_lookup_cache().remove(*name);
  // The underscore closes the uuid, so "ab" takes "ab_64.png" but not "abc_64.png".
  const std::string prefix = uuid + "_";
  remove_files_starting_with(cache::heads_dir(), prefix);
  remove_files_starting_with(cache::textures_dir(), prefix);
}

}  // namespace fernwick::skins::client
