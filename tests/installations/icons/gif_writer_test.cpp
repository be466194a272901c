#include "installations/icons/gif_writer.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "installations/icons/gif_bytes.h"

namespace fernwick::installations::icons {
namespace {

using test::u16le;

// Reads codes of a given width, least significant bit first, from the joined sub-blocks.
class CodeReader {
 public:
  explicit CodeReader(std::string bytes) : bytes_(std::move(bytes)) {}
  std::optional<unsigned> next(unsigned width) {
    while (count_ < width) {
      if (at_ == bytes_.size()) return std::nullopt;
      bits_ |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes_[at_++])) << count_;
      count_ += 8;
    }
    const unsigned code = bits_ & ((1u << width) - 1);
    bits_ >>= width;
    count_ -= width;
    return code;
  }

 private:
  std::string bytes_;
  std::size_t at_ = 0;
  std::uint32_t bits_ = 0;
  unsigned count_ = 0;
};

// A GIF decoder's reading of one frame's LZW codes (the way browsers and image libraries read
// them), independent of the encoder: the indices, or nothing when the stream breaks a rule.
std::optional<std::vector<std::uint8_t>> decode_lzw(unsigned min_size, const std::string& packed) {
  const unsigned clear = 1u << min_size, end = clear + 1;
  std::vector<std::vector<std::uint8_t>> table;
  const auto reset = [&] {
    table.assign(clear + 2, {});
    for (unsigned i = 0; i < clear; ++i) table[i] = {static_cast<std::uint8_t>(i)};
  };
  reset();
  unsigned width = min_size + 1;
  constexpr unsigned kNone = ~0u;  // no code read since the last clear
  unsigned previous = kNone;
  std::vector<std::uint8_t> out;
  CodeReader reader(packed);
  for (;;) {
    const auto code = reader.next(width);
    if (!code) return std::nullopt;  // no end code
    if (*code == clear) {
      reset();
      width = min_size + 1;
      previous = kNone;
      continue;
    }
    if (*code == end) return out;
    std::vector<std::uint8_t> entry;
    if (*code < table.size() && (*code < clear || !table[*code].empty())) {
      entry = table[*code];
    } else if (*code == table.size() && previous != kNone) {
      entry = table[previous];
      entry.push_back(table[previous].front());
    } else {
      return std::nullopt;
    }
    if (previous != kNone && table.size() < 4096) {
      auto added = table[previous];
      added.push_back(entry.front());
      table.push_back(std::move(added));
      if (table.size() == (1u << width) && width < 12) ++width;
    }
    out.insert(out.end(), entry.begin(), entry.end());
    previous = *code;
  }
}

// The frames of a GIF file as their decoded palette indices.
std::vector<std::vector<std::uint8_t>> decode_frames(const std::string& gif) {
  std::vector<std::vector<std::uint8_t>> frames;
  std::size_t at = 13 + 256 * 3;
  const auto sub_blocks = [&] {
    std::string joined;
    while (at < gif.size() && gif[at] != 0) {
      const std::size_t length = static_cast<unsigned char>(gif[at]);
      joined.append(gif, at + 1, length);
      at += 1 + length;
    }
    ++at;
    return joined;
  };
  while (at < gif.size() && gif[at] != ';') {
    if (gif[at] == '!') {
      at += 2;
      sub_blocks();
      continue;
    }
    EXPECT_EQ(gif[at], ',');
    const unsigned min_size = static_cast<unsigned char>(gif[at + 10]);
    at += 11;
    auto indices = decode_lzw(min_size, sub_blocks());
    if (!indices) {
      ADD_FAILURE() << "frame " << frames.size() << " does not decode";
      return frames;
    }
    frames.push_back(std::move(*indices));
  }
  return frames;
}

std::vector<std::uint8_t> pattern(std::size_t size, std::uint32_t seed, unsigned spread) {
  std::vector<std::uint8_t> indices(size);
  for (std::size_t i = 0; i < size; ++i) {
    seed = seed * 1664525u + 1013904223u;
    indices[i] = static_cast<std::uint8_t>((seed >> 24) % spread);
  }
  return indices;
}

// Frames that fill the code table many times over (noise of all 256 indices), that widen the
// codes to 12 bits before the table fills (few indices), that are one index throughout, and
// the smallest ones: each decodes back to exactly the indices given.
TEST(GifWriter, EveryFrameDecodesToItsIndices) {
  GifAnimation gif;
  gif.width = 150;
  gif.height = 120;
  const std::size_t pixels = std::size_t{gif.width} * gif.height;
  gif.frames = {{pattern(pixels, 1, 256)},
                {pattern(pixels, 2, 3)},
                {std::vector<std::uint8_t>(pixels, 7)},
                {pattern(pixels, 3, 16)}};
  const std::string bytes = encode_gif(gif);
  ASSERT_EQ(bytes.substr(0, 6), "GIF89a");
  EXPECT_EQ(u16le(bytes, 6), 150u);
  EXPECT_EQ(u16le(bytes, 8), 120u);
  EXPECT_EQ(bytes.back(), ';');
  const auto frames = decode_frames(bytes);
  ASSERT_EQ(frames.size(), gif.frames.size());
  for (std::size_t i = 0; i < frames.size(); ++i) {
    EXPECT_EQ(frames[i], gif.frames[i].indices) << "frame " << i;
  }

  for (const unsigned side : {1u, 2u}) {
    GifAnimation small;
    small.width = small.height = side;
    small.frames = {{pattern(side * side, 4, 256)}};
    const auto decoded = decode_frames(encode_gif(small));
    ASSERT_EQ(decoded.size(), 1u);
    EXPECT_EQ(decoded[0], small.frames[0].indices) << side;
  }
}

// Flat tiles are what the launcher draws: packed, one still frame of a 300 by 300 tile of 16 by
// 16 cells takes a small part of one byte per pixel.
TEST(GifWriter, FlatTilesArePacked) {
  GifAnimation gif;
  gif.width = gif.height = 300;
  std::vector<std::uint8_t> tile(300 * 300);
  for (unsigned y = 0; y < 300; ++y)
    for (unsigned x = 0; x < 300; ++x)
      tile[y * 300 + x] = static_cast<std::uint8_t>(x / 19 + y / 19);
  gif.frames = {{tile}};
  const std::string bytes = encode_gif(gif);
  EXPECT_LT(bytes.size(), tile.size() / 8);
  const auto frames = decode_frames(bytes);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0], tile);
}

}  // namespace
}  // namespace fernwick::installations::icons
