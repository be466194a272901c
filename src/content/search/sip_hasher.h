#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace fernwick::content::search {

/// SipHash-1-3 with both key halves zero over a stream of bytes written piece by piece (the
/// pieces form one message, however they are cut).
class SipHasher13 {
 public:
  void write(std::string_view bytes);
  void write_u8(std::uint8_t value);
  /// The value as 8 bytes, little-endian.
  void write_u64(std::uint64_t value);
  /// The digest of everything written so far; the hasher can go on being written to.
  [[nodiscard]] std::uint64_t finish() const;

 private:
  void compress(std::uint64_t block);

  std::uint64_t v0_ = 0x736f6d6570736575ULL;
  std::uint64_t v1_ = 0x646f72616e646f6dULL;
  std::uint64_t v2_ = 0x6c7967656e657261ULL;
  std::uint64_t v3_ = 0x7465646279746573ULL;
  std::array<std::uint8_t, 8> tail_{};
  std::size_t tail_size_ = 0;
  std::uint64_t length_ = 0;
};

}  // namespace fernwick::content::search
