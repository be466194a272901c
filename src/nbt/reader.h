#pragma once

#include <string_view>

#include "nbt/tag.h"

namespace fernwick::nbt {

/// Deepest nesting of lists and compounds that a file may have, as the game itself allows.
inline constexpr int kMaxDepth = 512;

/// Reads one uncompressed NBT file: a named root tag. Throws nbt::Error when the bytes end
/// early, name an unknown tag type, carry a negative length, nest deeper than kMaxDepth, hold a
/// malformed string, or leave bytes after the root.
NamedTag read_nbt(std::string_view bytes);

}  // namespace fernwick::nbt
