#pragma once

#include <cstdint>
#include <string_view>

namespace fernwick::media {

/// What a Range header value means for a resource of a known length.
struct ByteRange {
  enum class Kind : std::uint8_t {
    /// No usable range: the whole resource with 200.
    Ignored,
    /// Bytes first..last, both inclusive, inside the resource: 206.
    Satisfiable,
    /// A range that selects nothing of the resource: 416.
    Unsatisfiable,
  };
  Kind kind = Kind::Ignored;
  std::uint64_t first = 0;
  std::uint64_t last = 0;

  bool operator==(const ByteRange&) const = default;
};

/// Reads a single "bytes=" range (only the first of a list; no multipart answers). A value of
/// another unit, with a capitalised unit or with anything but decimal digits where a number
/// belongs is ignored rather than refused, so such clients still get the whole resource.
ByteRange parse_byte_range(std::string_view value, std::uint64_t total);

}  // namespace fernwick::media
