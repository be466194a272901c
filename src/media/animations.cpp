#include "media/animations.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace fernwick::media {
namespace {

// The animations are small ISO base media files made while compiling: a file-type box, a movie
// box with its header (one second at 1000 units per second, no tracks) and a free box naming
// the page. Browsers accept them as video/mp4 and show nothing, which is what a page background
// needs until real footage is supplied.
template <std::size_t LabelSize>
class Mp4Writer {
 public:
  static constexpr std::size_t kLabelLength = LabelSize - 1;
  static constexpr std::size_t kSize = 32 + 116 + 8 + kLabelLength;

  constexpr explicit Mp4Writer(const char (&label)[LabelSize]) {
    put_box_head(32, "ftyp");
    put_tag("isom");
    put_u32(0x200);
    for (const char* brand : {"isom", "iso2", "avc1", "mp41"}) put_tag(brand);
    put_box_head(116, "moov");
    put_movie_header();
    put_box_head(8 + kLabelLength, "free");
    for (std::size_t i = 0; i < kLabelLength; ++i) bytes_[pos_++] = label[i];
  }

  constexpr const std::array<char, kSize>& bytes() const { return bytes_; }

 private:
  constexpr void put_u32(std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) {
      bytes_[pos_++] = static_cast<char>((v >> shift) & 0xFF);
    }
  }
  constexpr void put_u16(std::uint16_t v) {
    bytes_[pos_++] = static_cast<char>(v >> 8);
    bytes_[pos_++] = static_cast<char>(v & 0xFF);
  }
  constexpr void put_zeros(std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) bytes_[pos_++] = 0;
  }
  constexpr void put_tag(const char* tag) {
    for (int i = 0; i < 4; ++i) bytes_[pos_++] = tag[i];
  }
  constexpr void put_box_head(std::size_t size, const char* tag) {
    put_u32(static_cast<std::uint32_t>(size));
    put_tag(tag);
  }
  constexpr void put_movie_header() {
    put_box_head(108, "mvhd");
    put_u32(0);           // version 0, no flags
    put_u32(0);           // creation time
    put_u32(0);           // modification time
    put_u32(1000);        // time scale
    put_u32(1000);        // duration: one second
    put_u32(0x00010000);  // rate 1.0
    put_u16(0x0100);      // volume 1.0
    put_zeros(10);
    for (std::uint32_t m : {0x00010000u, 0u, 0u, 0u, 0x00010000u, 0u, 0u, 0u, 0x40000000u}) {
      put_u32(m);
    }
    put_zeros(24);
    put_u32(1);  // next track id
  }

  std::array<char, kSize> bytes_{};
  std::size_t pos_ = 0;
};

constexpr auto kMain = Mp4Writer("Fernwick main page background").bytes();
constexpr auto kCoop = Mp4Writer("Fernwick co-op page background").bytes();

}  // namespace

std::string_view main_animation() { return {kMain.data(), kMain.size()}; }

std::string_view coop_animation() { return {kCoop.data(), kCoop.size()}; }

}  // namespace fernwick::media
