#include "skins/mojang/base64_strict.h"

#include <array>
#include <cstdint>

#include <fmt/format.h>

namespace fernwick::skins::mojang {
namespace {

constexpr std::uint8_t kInvalid = 0xff;
constexpr char kPad = '=';

constexpr std::array<std::uint8_t, 256> kDecodeTable = [] {
  std::array<std::uint8_t, 256> table{};
  table.fill(kInvalid);
  constexpr std::string_view alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (std::size_t i = 0; i < alphabet.size(); ++i) {
    table[static_cast<std::uint8_t>(alphabet[i])] = static_cast<std::uint8_t>(i);
  }
  return table;
}();

[[noreturn]] void invalid_symbol(std::size_t offset, char byte) {
  throw Base64Error(
      fmt::format("Invalid symbol {}, offset {}.", static_cast<std::uint8_t>(byte), offset));
}

std::uint8_t morsel_of(std::string_view text, std::size_t at) {
  const std::uint8_t morsel = kDecodeTable[static_cast<std::uint8_t>(text[at])];
  if (morsel == kInvalid) invalid_symbol(at, text[at]);
  return morsel;
}

// The last quad, which may be short or padded; `start` is its offset in the text.
void decode_last_quad(std::string_view text, std::size_t start, std::string& out) {
  std::array<std::uint8_t, 4> morsels{};
  std::size_t count = 0;
  std::size_t padding = 0;
  std::size_t first_padding = 0;
  char last_symbol = 0;
  for (std::size_t i = start; i < text.size(); ++i) {
    const std::size_t index = i - start;
    if (text[i] == kPad) {
      // Padding may only follow two or three symbols of the quad.
      if (index < 2) invalid_symbol(i, text[i]);
      if (padding++ == 0) first_padding = i;
      continue;
    }
    if (padding > 0) invalid_symbol(first_padding, kPad);
    last_symbol = text[i];
    morsels[count++] = morsel_of(text, i);
  }
  if (!text.empty() && count < 2)
    throw Base64Error(fmt::format("Invalid input length: {}", start + count));
  if ((padding + count) % 4 != 0) throw Base64Error("Invalid padding");
  const std::size_t bytes = count * 6 / 8;
  const std::uint32_t bits = std::uint32_t{morsels[0]} << 26 | std::uint32_t{morsels[1]} << 20 |
                             std::uint32_t{morsels[2]} << 14 | std::uint32_t{morsels[3]} << 8;
  // Bits of the last symbol that no output byte takes must be zero in the canonical form.
  const std::uint32_t unused = ~std::uint32_t{0} >> (bytes * 8);
  if ((bits & unused) != 0) {
    throw Base64Error(fmt::format("Invalid last symbol {}, offset {}.",
                                  static_cast<std::uint8_t>(last_symbol), start + count - 1));
  }
  for (std::size_t i = 0; i < bytes; ++i) out.push_back(static_cast<char>(bits >> (24 - 8 * i)));
}

}  // namespace

std::string decode_base64_strict(std::string_view text) {
  const std::size_t remainder = text.size() % 4;
  // A lone trailing character that is no symbol at all (a line feed, say) is named as such.
  if (remainder == 1 && text.back() != kPad &&
      kDecodeTable[static_cast<std::uint8_t>(text.back())] == kInvalid) {
    invalid_symbol(text.size() - 1, text.back());
  }
  // Every quad but the last, which may carry the padding.
  std::size_t whole = text.size() - remainder;
  if (remainder == 0 && whole >= 4) whole -= 4;
  std::string out;
  out.reserve(text.size() / 4 * 3 + 3);
  for (std::size_t at = 0; at < whole; at += 4) {
    const std::uint32_t bits =
        std::uint32_t{morsel_of(text, at)} << 18 | std::uint32_t{morsel_of(text, at + 1)} << 12 |
        std::uint32_t{morsel_of(text, at + 2)} << 6 | std::uint32_t{morsel_of(text, at + 3)};
    out.push_back(static_cast<char>(bits >> 16));
    out.push_back(static_cast<char>(bits >> 8));
    out.push_back(static_cast<char>(bits));
  }
  decode_last_quad(text, whole, out);
  return out;
}

}  // namespace fernwick::skins::mojang
