#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace fernwick::nbt::test {

/// Builds NBT bytes by hand, straight from the format, so the tests do not lean on the writer
/// they check.
class NbtBytes {
 public:
  NbtBytes& u8(std::uint8_t v) {
    bytes_ += static_cast<char>(v);
    return *this;
  }
  NbtBytes& u16(std::uint16_t v) { return u8(v >> 8).u8(v & 0xFF); }
  NbtBytes& u32(std::uint32_t v) { return u16(v >> 16).u16(v & 0xFFFF); }
  NbtBytes& u64(std::uint64_t v) { return u32(v >> 32).u32(v & 0xFFFFFFFF); }
  /// A length-prefixed string of raw bytes.
  NbtBytes& str(std::string_view raw) {
    u16(static_cast<std::uint16_t>(raw.size()));
    bytes_ += raw;
    return *this;
  }
  /// A tag header: type byte and name.
  NbtBytes& named(std::uint8_t type, std::string_view name) { return u8(type).str(name); }

  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

/// servers.dat with two entries, as the game writes it: {servers: [{name, ip, hidden},
/// {name, ip, icon, acceptTextures}]}.
inline std::string two_server_list() {
  return NbtBytes()
      .named(10, "")
      .named(9, "servers")
      .u8(10)
      .u32(2)
      .named(8, "name")
      .str("Home")
      .named(8, "ip")
      .str("home.example:25565")
      .named(1, "hidden")
      .u8(0)
      .u8(0)
      .named(8, "name")
      .str("Lobby \xC3\xA9")
      .named(8, "ip")
      .str("lobby.example")
      .named(8, "icon")
      .str("iVBORw0KGgo=")
      .named(1, "acceptTextures")
      .u8(1)
      .u8(0)
      .u8(0)
      .bytes();
}

}  // namespace fernwick::nbt::test
