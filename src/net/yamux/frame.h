#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace fernwick::net::yamux {

inline constexpr std::uint8_t kProtocolVersion = 0;
inline constexpr std::size_t kHeaderSize = 12;
/// Every stream starts with this much credit in each direction.
inline constexpr std::uint32_t kInitialStreamWindow = 256 * 1024;

enum class FrameType : std::uint8_t { kData = 0, kWindowUpdate = 1, kPing = 2, kGoAway = 3 };

namespace flag {
inline constexpr std::uint16_t kSyn = 1;
inline constexpr std::uint16_t kAck = 2;
inline constexpr std::uint16_t kFin = 4;
inline constexpr std::uint16_t kRst = 8;
}  // namespace flag

/// The code a go-away frame carries in its length field.
enum class GoAwayCode : std::uint32_t { kNormal = 0, kProtocolError = 1, kInternalError = 2 };

/// The fixed 12-byte header in front of every frame (all fields big-endian). `length` is the
/// payload size of a data frame, the credit of a window update, the opaque value of a ping and
/// the code of a go-away.
struct FrameHeader {
  FrameType type = FrameType::kData;
  std::uint16_t flags = 0;
  std::uint32_t stream_id = 0;
  std::uint32_t length = 0;

  friend bool operator==(const FrameHeader&, const FrameHeader&) = default;
};

void append_header(std::string& out, const FrameHeader& header);
/// Rewrites the length field of the header that starts at `header_at` in `out`.
void set_length(std::string& out, std::size_t header_at, std::uint32_t length);

/// Reads the first 12 bytes of `bytes`; fails on another protocol version or an unknown type.
std::expected<FrameHeader, std::string> parse_header(std::string_view bytes);

}  // namespace fernwick::net::yamux
