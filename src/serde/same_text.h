#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace fernwick::serde::detail {

template <class Word>
Word load_word(const char* p) {
  Word w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

/// Whether two texts are equal, compared inline in word loads: the keys and variant texts
/// matched while reading are a few bytes long, where a call to memcmp costs more than the
/// comparison itself. Up to 16 bytes take two overlapping loads, the first and the last word
/// of the widest size that fits; longer texts go 8 bytes at a time and end on their last 8.
inline bool same_text(std::string_view a, std::string_view b) {
  const size_t n = a.size();
  if (n != b.size()) return false;
  const char* x = a.data();
  const char* y = b.data();
  if (n >= 8) {
    const char* const x_last = x + n - 8;
    const char* const y_last = y + n - 8;
    for (; x < x_last; x += 8, y += 8) {
      if (load_word<uint64_t>(x) != load_word<uint64_t>(y)) return false;
    }
    return load_word<uint64_t>(x_last) == load_word<uint64_t>(y_last);
  }
  if (n >= 4) {
    return load_word<uint32_t>(x) == load_word<uint32_t>(y) &&
           load_word<uint32_t>(x + n - 4) == load_word<uint32_t>(y + n - 4);
  }
  if (n >= 2) {
    return load_word<uint16_t>(x) == load_word<uint16_t>(y) &&
           load_word<uint16_t>(x + n - 2) == load_word<uint16_t>(y + n - 2);
  }
  return n == 0 || *x == *y;
}

}  // namespace fernwick::serde::detail
