/*
 * Appends floating point numbers and strings to the output buffer as JSON. An escape table built
 * at compile time settles each string byte with one lookup.
 */
#include "serde/writer.h"

#include "serde/hex_digits.h"

#include <array>
#include <cmath>

namespace fernwick::serde {
namespace {

// For each byte: 0 when it is copied as it is, else the letter of its escape ('u' for \u00xx).
constexpr std::array<char, 256> kEscapes = [] {
  std::array<char, 256> table{};
  // Must come first: the assignments below replace 'u' for control characters that have a short
  // escape.
  for (int c = 0; c < 0x20; ++c) table[c] = 'u';
  table['\b'] = 'b';
  table['\t'] = 't';
  table['\n'] = 'n';
  table['\f'] = 'f';
  table['\r'] = 'r';
  table['"'] = '"';
  table['\\'] = '\\';
  return table;
}();

}  // namespace

void Writer::floating(double value) {
  if (!std::isfinite(value)) {
    null();
    return;
  }
  append_double(out_, value);
}

void Writer::string(std::string_view text) {
  out_.reserve(out_.size() + text.size() + 2);
  out_.push_back('"');
  // `run` marks the start of bytes not yet copied, so plain stretches are appended in one go.
  // Bytes from 0x80 up have no escape, which leaves UTF-8 sequences intact.
  const char* run = text.data();
  const char* end = text.data() + text.size();
  for (const char* p = run; p < end; ++p) {
    const char escape = kEscapes[static_cast<unsigned char>(*p)];
    if (escape == 0) continue;
    out_.append(run, static_cast<size_t>(p - run));
    run = p + 1;
    out_.push_back('\\');
    out_.push_back(escape);
    if (escape == 'u') {
      const auto c = static_cast<unsigned char>(*p);
      out_.append("00", 2);
      out_.push_back(kHex[c >> 4]);
      out_.push_back(kHex[c & 0xF]);
    }
  }
  out_.append(run, static_cast<size_t>(end - run));
  out_.push_back('"');
}

}  // namespace fernwick::serde
