#pragma once

#include <memory>
#include <string>

#include "fonts/font_info.h"

namespace fernwick::fonts {

/// Loads face `index` of a font file with FreeType; nullptr when it cannot be loaded or has no
/// design units (bitmap-only fonts have no metrics to report).
std::unique_ptr<FontFace> load_freetype_face(const std::string& path, int index);

}  // namespace fernwick::fonts
