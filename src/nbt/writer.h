#pragma once

#include <string>

#include "nbt/tag.h"

namespace fernwick::nbt {

/// The uncompressed NBT bytes of `root`, as the game writes them: what read_nbt reads gives the
/// same bytes again. Throws nbt::Error for a string that is not valid UTF-8 or longer than
/// 65535 bytes once encoded, a list whose elements differ from its element type, or a list of
/// end tags that is not empty.
std::string write_nbt(const NamedTag& root);

}  // namespace fernwick::nbt
