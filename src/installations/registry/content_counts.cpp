/*
 * Counts an installation's mods, packs and worlds by listing the folders of its game directory,
 * one level deep. Errors are not reported: they shorten or zero a count, so a missing folder is
 * the same as an empty one.
 */
#include "installations/registry/content_counts.h"

#include <system_error>

#include "installations/registry/installation.h"
#include "util/text/utf8.h"

namespace fernwick::installations::registry {
namespace fs = std::filesystem;

std::uint64_t count_content_files(const fs::path& folder, std::string_view suffix,
                                  std::string_view disabled_suffix) {
  std::uint64_t count = 0;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return 0;
  // A listing that fails midway ends the loop and keeps the count reached so far.
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    std::error_code entry_ec;
    // symlink_status looks at the entry itself, so a link to a jar is not a regular file here.
    const fs::file_status status = it->symlink_status(entry_ec);
    if (entry_ec || !fs::is_regular_file(status)) continue;
    const std::string name = util::text::utf8_lossy(it->path().filename().native());
    // Both tests are needed, since "a.jar.disabled" does not end with ".jar".
    if (name.ends_with(suffix) || name.ends_with(disabled_suffix)) ++count;
  }
  return count;
}

std::uint64_t count_world_folders(const fs::path& folder) {
  std::uint64_t count = 0;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return 0;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    std::error_code entry_ec;
    // Unlike symlink_status above, is_directory follows links, which lets a linked world count.
    if (it->is_directory(entry_ec) && !entry_ec) ++count;
  }
  return count;
}

void count_contents(Installation& installation, const fs::path& game_dir) {
  installation.mods_count = count_content_files(game_dir / "mods", ".jar", ".jar.disabled");
  installation.resource_packs_count =
      count_content_files(game_dir / "resourcepacks", ".zip", ".zip.disabled");
  installation.shader_packs_count =
      count_content_files(game_dir / "shaderpacks", ".zip", ".zip.disabled");
  installation.worlds_count = count_world_folders(game_dir / "saves");
}

bool counts_unset(const Installation& installation) {
  return installation.mods_count == 0 && installation.resource_packs_count == 0 &&
         installation.shader_packs_count == 0 && installation.worlds_count == 0;
}

}  // namespace fernwick::installations::registry
