#pragma once

#include <cstddef>
#include <string_view>

#include "nbt/tag.h"

namespace fernwick::nbt {

/// Deepest nesting of lists and compounds that a file may have, as the game itself allows.
inline constexpr int kMaxDepth = 512;

/// Most memory the tags of one file may take by default: far more than any server list needs.
inline constexpr std::size_t kMaxTagMemory = std::size_t{64} << 20;

/// Reads one uncompressed NBT file: a named root tag. Throws nbt::Error when the bytes end
/// early, name an unknown tag type, carry a negative length, nest deeper than kMaxDepth, hold a
/// malformed string, leave bytes after the root, or would take more than `max_memory` bytes as
/// tags (counted as they are read, before anything is allocated for them).
NamedTag read_nbt(std::string_view bytes, std::size_t max_memory = kMaxTagMemory);

}  // namespace fernwick::nbt
