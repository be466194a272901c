#pragma once

#include <cstddef>
#include <string>

namespace fernwick::test {

/// The 16-bit little-endian number at `at` in `bytes`, as GIF files store sizes.
inline unsigned u16le(const std::string& bytes, std::size_t at) {
  return static_cast<unsigned char>(bytes[at]) | (static_cast<unsigned char>(bytes[at + 1]) << 8);
}

}  // namespace fernwick::test
