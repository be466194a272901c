#include "installations/icons/gif_writer.h"

namespace fernwick::installations::icons {
namespace {

constexpr unsigned kMinCodeSize = 8;
constexpr unsigned kClearCode = 1u << kMinCodeSize;
constexpr unsigned kEndCode = kClearCode + 1;
// After a clear code the decoder's table grows by one entry per code; past 511 entries the
// code width would become ten bits, so the table is cleared well before.
constexpr unsigned kCodesPerClear = 250;

void u16le(std::string& out, unsigned v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}

// Nine-bit codes packed least significant bit first.
class CodeWriter {
 public:
  void put(unsigned code) {
    bits_ |= code << count_;
    count_ += kMinCodeSize + 1;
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
  unsigned bits_ = 0;
  unsigned count_ = 0;
};

std::string image_data(const std::vector<std::uint8_t>& indices) {
  CodeWriter codes;
  codes.put(kClearCode);
  unsigned since_clear = 0;
  for (std::uint8_t index : indices) {
    if (since_clear == kCodesPerClear) {
      codes.put(kClearCode);
      since_clear = 0;
    }
    codes.put(index);
    ++since_clear;
  }
  codes.put(kEndCode);
  const std::string packed = codes.finish();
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
