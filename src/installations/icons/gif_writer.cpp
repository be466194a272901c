#include "installations/icons/gif_writer.h"

#include <algorithm>
#include <optional>
#include <unordered_map>

namespace fernwick::installations::icons {
namespace {

constexpr unsigned kMinCodeSize = 8;
constexpr unsigned kClearCode = 1u << kMinCodeSize;
constexpr unsigned kEndCode = kClearCode + 1;
constexpr unsigned kFirstFreeCode = kEndCode + 1;
constexpr unsigned kMaxCodeBits = 12;
constexpr unsigned kTableSize = 1u << kMaxCodeBits;

void u16le(std::string& out, unsigned v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}

// Codes of the current width packed least significant bit first.
class CodeWriter {
 public:
  void put(unsigned code, unsigned width) {
    bits_ |= static_cast<std::uint64_t>(code) << count_;
    count_ += width;
    while (count_ >= 8) {
      bytes_ += static_cast<char>(bits_ & 0xFF);
      bits_ >>= 8;
      count_ -= 8;
    }
  }
  std::string finish() {
    if (count_ > 0) bytes_ += static_cast<char>(bits_ & 0xFF);
    return std::move(bytes_);
  }

 private:
  std::string bytes_;
  std::uint64_t bits_ = 0;
  unsigned count_ = 0;
};

// The LZW table of one run between clear codes: the code of each string seen so far, keyed by
// the code of its prefix and its last index.
class CodeTable {
 public:
  void clear() {
    codes_.clear();
    next_ = kFirstFreeCode;
    width_ = kMinCodeSize + 1;
  }
  std::optional<unsigned> find(unsigned prefix, std::uint8_t index) const {
    const auto found = codes_.find(key(prefix, index));
    if (found == codes_.end()) return std::nullopt;
    return found->second;
  }
  /// Adds prefix + index; false when the table is full and must be cleared.
  bool add(unsigned prefix, std::uint8_t index) {
    codes_.emplace(key(prefix, index), next_++);
    // The decoder adds each string one code later than the encoder, so its codes widen when
    // the encoder's table holds one entry more than the current width can name.
    if (next_ > (1u << width_) && width_ < kMaxCodeBits) ++width_;
    return next_ < kTableSize;
  }
  unsigned width() const { return width_; }

 private:
  static std::uint32_t key(unsigned prefix, std::uint8_t index) { return (prefix << 8) | index; }
  std::unordered_map<std::uint32_t, unsigned> codes_;
  unsigned next_ = kFirstFreeCode;
  unsigned width_ = kMinCodeSize + 1;
};

std::string lzw_codes(const std::vector<std::uint8_t>& indices) {
  CodeWriter codes;
  CodeTable table;
  codes.put(kClearCode, table.width());
  if (indices.empty()) {
    codes.put(kEndCode, table.width());
    return codes.finish();
  }
  unsigned prefix = indices.front();
  for (std::size_t at = 1; at < indices.size(); ++at) {
    const std::uint8_t index = indices[at];
    if (const auto longer = table.find(prefix, index)) {
      prefix = *longer;
      continue;
    }
    codes.put(prefix, table.width());
    if (!table.add(prefix, index)) {
      codes.put(kClearCode, table.width());
      table.clear();
    }
    prefix = index;
  }
  codes.put(prefix, table.width());
  codes.put(kEndCode, table.width());
  return codes.finish();
}

std::string image_data(const std::vector<std::uint8_t>& indices) {
  const std::string packed = lzw_codes(indices);
  std::string out;
  out += static_cast<char>(kMinCodeSize);
  for (std::size_t at = 0; at < packed.size(); at += 255) {
    const std::size_t length = std::min<std::size_t>(255, packed.size() - at);
    out += static_cast<char>(length);
    out.append(packed, at, length);
  }
  out += '\0';
  return out;
}

}  // namespace

std::string encode_gif(const GifAnimation& animation) {
  std::string out = "GIF89a";
  u16le(out, animation.width);
  u16le(out, animation.height);
  out += static_cast<char>(0xF7);  // global table of 256 colours, 8 bits per primary
  out += '\0';                     // background colour index
  out += '\0';                     // no aspect ratio
  out.append(reinterpret_cast<const char*>(animation.palette.data()), animation.palette.size());
  // Loop forever.
  out += "\x21\xFF\x0BNETSCAPE2.0\x03\x01";
  u16le(out, 0);
  out += '\0';
  for (const GifFrame& frame : animation.frames) {
    out += "\x21\xF9\x04";
    out += '\x04';  // keep the frame in place before the next one
    u16le(out, animation.delay_centiseconds);
    out += '\0';
    out += '\0';
    out += ',';
    u16le(out, 0);
    u16le(out, 0);
    u16le(out, animation.width);
    u16le(out, animation.height);
    out += '\0';
    out += image_data(frame.indices);
  }
  out += ';';
  return out;
}

}  // namespace fernwick::installations::icons
