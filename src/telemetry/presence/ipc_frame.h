#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace fernwick::telemetry::presence {

/// The opcodes of Discord's local IPC.
enum class Opcode : std::uint32_t { kHandshake = 0, kFrame = 1, kClose = 2, kPing = 3, kPong = 4 };

/// One IPC frame: a little-endian u32 opcode and u32 length, then that many bytes of JSON.
struct IpcFrame {
  Opcode opcode = Opcode::kFrame;
  std::string payload;
};

inline constexpr std::size_t kFrameHeaderSize = 8;
/// Longer payloads are refused before anything is allocated for them.
inline constexpr std::uint32_t kMaxPayload = 1u << 20;

/// The frame's bytes.
std::string encode_frame(Opcode opcode, std::string_view payload);

/// The opcode and payload length of an 8-byte header; fails for an unknown opcode or a payload
/// longer than kMaxPayload.
std::expected<std::pair<Opcode, std::uint32_t>, std::string> decode_header(std::string_view header);

}  // namespace fernwick::telemetry::presence
