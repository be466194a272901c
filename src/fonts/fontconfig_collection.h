#pragma once

#include <filesystem>
#include <memory>
#include <vector>

#include "fonts/font_info.h"

namespace fernwick::fonts {

/// The fonts fontconfig knows on this machine, loaded afresh on each call so that fonts
/// installed while the launcher runs appear. Faces are read with FreeType.
std::unique_ptr<FontCollection> open_system_fonts();

/// Only the fonts found in these folders (tests and tools).
std::unique_ptr<FontCollection> open_font_dirs(const std::vector<std::filesystem::path>& dirs);

}  // namespace fernwick::fonts
