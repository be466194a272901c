/*
 * Computes a 64-bit keyed hash incrementally: write() gathers bytes into 8-byte blocks, compress()
 * mixes each full block into the state, and finish() closes a copy of that state.
 */
#include "content/search/sip_hasher.h"

#include <bit>

namespace fernwick::content::search {
namespace {

struct State {
  std::uint64_t v0, v1, v2, v3;

  void round() {
    v0 += v1;
    v1 = std::rotl(v1, 13);
    v1 ^= v0;
    v0 = std::rotl(v0, 32);
    v2 += v3;
    v3 = std::rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = std::rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = std::rotl(v1, 17);
    v1 ^= v2;
    v2 = std::rotl(v2, 32);
  }
};

std::uint64_t little_endian(const std::uint8_t* bytes, std::size_t count) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < count; ++i) value |= std::uint64_t{bytes[i]} << (8 * i);
  return value;
}

}  // namespace

void SipHasher13::compress(std::uint64_t block) {
  State s{v0_, v1_, v2_, v3_};
  s.v3 ^= block;
  s.round();
  s.v0 ^= block;
  v0_ = s.v0;
  v1_ = s.v1;
  v2_ = s.v2;
  v3_ = s.v3;
}

// A full tail is compressed at once, so between calls it holds at most 7 bytes. Writing 5 bytes
// and then 4 compresses one block and leaves 1 byte.
void SipHasher13::write(std::string_view bytes) {
  length_ += bytes.size();
  for (const char c : bytes) {
    tail_[tail_size_++] = static_cast<std::uint8_t>(c);
    if (tail_size_ == tail_.size()) {
      compress(little_endian(tail_.data(), tail_.size()));
      tail_size_ = 0;
    }
  }
}

void SipHasher13::write_u8(std::uint8_t value) {
  const char byte = static_cast<char>(value);
  write(std::string_view(&byte, 1));
}

void SipHasher13::write_u64(std::uint64_t value) {
  std::array<char, 8> bytes{};
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(value >> (8 * i));
  write(std::string_view(bytes.data(), bytes.size()));
}

std::uint64_t SipHasher13::finish() const {
  // The unfilled top byte takes the message length modulo 256. For "abc" the last block is
  // 0x0300000000636261, so trailing zero bytes still change the digest.
  const std::uint64_t last = little_endian(tail_.data(), tail_size_) | (length_ & 0xFF) << 56;
  State s{v0_, v1_, v2_, v3_};
  s.v3 ^= last;
  s.round();
  s.v0 ^= last;
  s.v2 ^= 0xFF;
  for (int i = 0; i < 3; ++i) s.round();
  return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

}  // namespace fernwick::content::search
