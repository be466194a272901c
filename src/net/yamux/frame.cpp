/*
 * Converts yamux frame headers to and from their 12-byte wire form: version, type, flags, stream
 * id and length, with the wider fields in big-endian order. append_header and parse_header mirror
 * each other, while set_length changes a header already written.
 */
#include "net/yamux/frame.h"

#include <fmt/format.h>

namespace fernwick::net::yamux {
namespace {

void append_u16(std::string& out, std::uint16_t value) {
  out.push_back(static_cast<char>(value >> 8));
  out.push_back(static_cast<char>(value & 0xff));
}

void append_u32(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    out.push_back(static_cast<char>((value >> shift) & 0xff));
  }
}

// Needs four bytes from `at` on; parse_header checks the size first.
std::uint32_t read_u32(std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    // Without the unsigned cast, a byte such as 0xff could sign-extend and overwrite the higher
    // bytes.
    value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  }
  return value;
}

}  // namespace

void append_header(std::string& out, const FrameHeader& header) {
  out.push_back(static_cast<char>(kProtocolVersion));
  out.push_back(static_cast<char>(header.type));
  append_u16(out, header.flags);
  append_u32(out, header.stream_id);
  append_u32(out, header.length);
}

// The length starts at byte 8, after version (1), type (1), flags (2) and stream id (4). A length
// of 300 is written as 00 00 01 2c.
void set_length(std::string& out, std::size_t header_at, std::uint32_t length) {
  for (std::size_t i = 0; i < 4; ++i) {
    out[header_at + 8 + i] = static_cast<char>((length >> (24 - 8 * i)) & 0xff);
  }
}

std::expected<FrameHeader, std::string> parse_header(std::string_view bytes) {
  if (bytes.size() < kHeaderSize) {
    return std::unexpected(fmt::format("frame header of {} bytes", bytes.size()));
  }
  const auto version = static_cast<unsigned char>(bytes[0]);
  if (version != kProtocolVersion) {
    return std::unexpected(fmt::format("unsupported protocol version {}", version));
  }
  const auto type = static_cast<unsigned char>(bytes[1]);
  // Checked before the cast below, so the enum holds only known types.
  if (type > static_cast<unsigned char>(FrameType::kGoAway)) {
    return std::unexpected(fmt::format("unknown frame type {}", type));
  }
  FrameHeader header;
  header.type = static_cast<FrameType>(type);
  header.flags = static_cast<std::uint16_t>((static_cast<unsigned char>(bytes[2]) << 8) |
                                            static_cast<unsigned char>(bytes[3]));
  header.stream_id = read_u32(bytes, 4);
  header.length = read_u32(bytes, 8);
  return header;
}

}  // namespace fernwick::net::yamux
