#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace fernwick::serde {

namespace detail {
/// Whether `c` (a byte or Reader::kEof) can begin a JSON number: '-' or a digit.
constexpr bool is_number_start(int c) { return c == '-' || (c >= '0' && c <= '9'); }
}  // namespace detail

/// Pull reader over JSON text held in memory. It hands out one token at a time so that
/// records are filled straight from the text, with no tree in between. Every failure throws
/// serde::Error whose text ends with " at line {} column {}" (lines and columns count from 1;
/// the column counts bytes).
///
/// Positions follow one rule: a failure found at the next unread byte reports that byte's
/// column ("peek" position); a failure found after consuming a token reports the column of
/// the token's last byte.
class Reader {
 public:
  static constexpr int kEof = -1;
  /// Arrays and objects may nest this deep; one level more fails with "recursion limit exceeded".
  static constexpr int kMaxDepth = 128;

  explicit Reader(std::string_view text)
      : begin_(text.data()), cur_(text.data()), end_(text.data() + text.size()) {}

  /// Next byte without consuming it, or kEof.
  int peek() const { return cur_ < end_ ? static_cast<unsigned char>(*cur_) : kEof; }
  /// Skips space, tab, line feed and carriage return, then peeks.
  int peek_ws() {
    while (cur_ < end_) {
      const char c = *cur_;
      if (c != ' ' && c != '\n' && c != '\r' && c != '\t') break;
      ++cur_;
    }
    return peek();
  }
  void bump() { ++cur_; }
  const char* cursor() const { return cur_; }
  size_t offset() const { return static_cast<size_t>(cur_ - begin_); }

  /// Failure at the position of the last consumed byte.
  [[noreturn]] void fail_here(std::string_view message) const;
  /// Failure at the position of the next unread byte.
  [[noreturn]] void fail_peek(std::string_view message) const;
  /// "invalid type: {kind of the next value}, expected {expected}". A scalar is consumed first
  /// (so its own syntax errors win); an array or object is not.
  [[noreturn]] void invalid_type(std::string_view expected);
  /// The kind text of the next value as in the type errors ("string \"a\"", "integer `5`",
  /// "map", ...), consuming it when it is a scalar.
  std::string describe_next();

  /// Reads the string at the cursor (which must be at its opening quote), escapes resolved.
  /// The view lives until the next string is read.
  std::string_view read_string() {
    ++cur_;
    const char* start = cur_;
    const char* p = scan_plain(cur_);
    if (p < end_ && *p == '"') {
      cur_ = p + 1;
      return {start, static_cast<size_t>(p - start)};
    }
    return read_string_slow(start, p, true);
  }
  /// Consumes a literal whose first letter has been consumed ("ull" after 'n').
  void read_ident(std::string_view rest);
  /// Consumes the number at the cursor ('-' or a digit) and returns its text.
  std::string_view scan_number();
  /// Consumes one well-formed value of any kind.
  void skip_value();

  /// Counts one nesting level for the bracket at the cursor.
  void enter() {
    if (++depth_ > kMaxDepth) fail_peek("recursion limit exceeded");
  }
  void leave() { --depth_; }

  /// Object entries: returns false at the closing brace (left unread), otherwise reads the key.
  bool next_key(bool& first, std::string_view& key) {
    int c = peek_ws();
    if (c == ',' && !first) {
      ++cur_;
      c = peek_ws();
    } else if (c == '}') {
      return false;
    } else if (first && c != kEof) {
      first = false;
    } else {
      fail_entry_separator(c);
    }
    if (c != '"') fail_key(c);
    key = read_string();
    return true;
  }
  /// Consumes the colon after a key.
  void colon() {
    const int c = peek_ws();
    if (c != ':') fail_colon(c);
    ++cur_;
  }
  /// Whether `text` points into the text being read (as opposed to the scratch buffer that
  /// holds a string whose escapes were resolved): such a view stays valid while reading on.
  bool holds(std::string_view text) const {
    return std::less_equal<const char*>()(begin_, text.data()) &&
           std::less_equal<const char*>()(text.data() + text.size(), end_);
  }
  /// Array elements: returns false at the closing bracket (left unread), true at an element.
  bool next_element(bool& first);
  /// After an array read as a fixed number of values: the closing bracket must follow.
  void end_fixed_array();
  /// Consumes what closes the current object or array after a failure inside it, without
  /// failing itself, so that the failure reports where reading stopped.
  void settle_object();
  void settle_array();
  /// The whole text must end after the value (whitespace aside): "trailing characters".
  void end_document();

 private:
  static bool word_is_plain(uint64_t w) {
    constexpr uint64_t kOnes = 0x0101010101010101ULL;
    constexpr uint64_t kHigh = 0x8080808080808080ULL;
    const uint64_t quote = w ^ (kOnes * '"');
    const uint64_t slash = w ^ (kOnes * '\\');
    const uint64_t special =
        ((w - kOnes * 0x20) & ~w) | ((quote - kOnes) & ~quote) | ((slash - kOnes) & ~slash) | w;
    return (special & kHigh) == 0;
  }
  // Advances over bytes that need no attention inside a string: printable ASCII other than the
  // quote and the backslash.
  const char* scan_plain(const char* p) const {
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i space = _mm_set1_epi8(0x20);
    while (end_ - p >= 16) {
      const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      // The comparison is signed: bytes from 0x80 up count as below the space, with the
      // control bytes.
      const __m128i special =
          _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(chunk, quote), _mm_cmpeq_epi8(chunk, backslash)),
                       _mm_cmplt_epi8(chunk, space));
      const auto mask = static_cast<unsigned>(_mm_movemask_epi8(special));
      if (mask != 0) return p + std::countr_zero(mask);
      p += 16;
    }
#endif
    while (end_ - p >= 8) {
      uint64_t w;
      std::memcpy(&w, p, 8);
      if (!word_is_plain(w)) break;
      p += 8;
    }
    while (p < end_) {
      const auto c = static_cast<unsigned char>(*p);
      if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) break;
      ++p;
    }
    return p;
  }
  [[noreturn]] void fail_entry_separator(int c) const;
  [[noreturn]] void fail_key(int c) const;
  [[noreturn]] void fail_colon(int c) const;
  std::string_view read_string_slow(const char* start, const char* p, bool keep);
  void parse_escape(bool keep);
  void parse_unicode_escape(bool keep);
  unsigned decode_hex4();
  void skip_string();
  [[noreturn]] void fail_at(size_t index, std::string_view message) const;

  const char* begin_;
  const char* cur_;
  const char* end_;
  int depth_ = 0;
  std::string scratch_;
};

}  // namespace fernwick::serde
