#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "core/error.h"
#include "installations/registry/installation_parts.h"

namespace fernwick::installations::registry {

/// A failure of an icon operation; the text is what the page shows.
class IconError : public Error {
 public:
  using Error::Error;
};

/// Writes the built-in icons into `icons_dir` when that folder does not exist yet (as
/// anything): icons the user deleted later are not brought back. Each file is written through
/// a temporary file. Throws IconError with the first failure.
void write_default_icons(const std::filesystem::path& icons_dir);

/// One File image per entry of `icons_dir` whose extension, in lower case, is png, jpg, jpeg,
/// gif, bmp, svg or webp, in directory order. A missing folder lists nothing. Throws IconError
/// when the folder or an entry cannot be read.
std::vector<Image> list_installation_icons(const std::filesystem::path& icons_dir);

/// Copies the picture at `source` into `icons_dir` under its own file name, replacing an icon of
/// that name; copying an icon onto itself leaves it whole. Throws IconError "source path has no
/// file name", "Invalid filename" or the system's text.
void add_installation_icon(const std::filesystem::path& icons_dir, const std::string& source);

/// Deletes the icon of `path`'s file name from `icons_dir` (only the name counts); an absent icon
/// is no failure. Throws IconError "path has no file name", "Invalid filename" or the system's
/// text.
void delete_installation_icon(const std::filesystem::path& icons_dir, const std::string& path);

}  // namespace fernwick::installations::registry
