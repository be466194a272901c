/*
 * Converts between IPC frames and raw bytes. encode_frame writes opcode, length and payload;
 * decode_header checks the first eight bytes of an incoming frame, so the reader knows how much to
 * read next.
 */
#include "telemetry/presence/ipc_frame.h"

#include <fmt/format.h>

namespace fernwick::telemetry::presence {
namespace {

void put_u32(std::string& out, std::uint32_t value) {
  // Lowest byte first on any host: 258 becomes 02 01 00 00.
  for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((value >> shift) & 0xff);
}

std::uint32_t get_u32(std::string_view bytes) {
  std::uint32_t value = 0;
  // Without the unsigned cast, a byte of 0x80 or more could sign-extend and corrupt the higher
  // bits.
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[i]);
  return value;
}

}  // namespace

std::string encode_frame(Opcode opcode, std::string_view payload) {
  std::string out;
  out.reserve(kFrameHeaderSize + payload.size());
  put_u32(out, static_cast<std::uint32_t>(opcode));
  put_u32(out, static_cast<std::uint32_t>(payload.size()));
  out += payload;
  return out;
}

std::expected<std::pair<Opcode, std::uint32_t>, std::string> decode_header(
    std::string_view header) {
  if (header.size() != kFrameHeaderSize) return std::unexpected("short frame header");
  const std::uint32_t opcode = get_u32(header.substr(0, 4));
  const std::uint32_t length = get_u32(header.substr(4, 4));
  // One comparison suffices because the opcodes run from 0 to kPong without gaps; an opcode added
  // after kPong must replace it here.
  if (opcode > static_cast<std::uint32_t>(Opcode::kPong)) {
    return std::unexpected(fmt::format("unknown opcode {}", opcode));
  }
  if (length > kMaxPayload) {
    return std::unexpected(fmt::format("frame of {} bytes is too long", length));
  }
  return std::pair{static_cast<Opcode>(opcode), length};
}

}  // namespace fernwick::telemetry::presence
