/*
 * Walks one folder tree and fills the gaps in another, ending quietly at the first error of the
 * walk itself.
 */
#include "game/launch/legacy_assets.h"

#include <system_error>

namespace fernwick::game::launch {

namespace fs = std::filesystem;

void copy_legacy_assets(const fs::path& legacy, const fs::path& resources) {
  std::error_code error;
  fs::recursive_directory_iterator walk(legacy, error);
  for (const fs::recursive_directory_iterator end; !error && walk != end; walk.increment(error)) {
    std::error_code ignored;
    if (walk->is_symlink(ignored) || !walk->is_regular_file(ignored)) continue;
    const fs::path target = resources / walk->path().lexically_relative(legacy);
    // symlink_status looks at the entry itself, so even a dangling link at the target counts as
    // present and is left alone.
    if (fs::exists(fs::symlink_status(target, ignored))) continue;
    fs::create_directories(target.parent_path(), ignored);
    fs::copy_file(walk->path(), target, fs::copy_options::skip_existing, ignored);
  }
}

}  // namespace fernwick::game::launch
