#pragma once

#include <string>

#include "installations/icons/pixels.h"

namespace fernwick::installations::icons {

/// `pixels` as a PNG file (8-bit RGBA). Throws fernwick::Error when libpng fails.
std::string encode_png(const Pixels& pixels);

}  // namespace fernwick::installations::icons
