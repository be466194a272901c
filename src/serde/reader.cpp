/*
 * Scans JSON text with one forward cursor and turns the first problem it reports into an Error
 * with a line and column. Containers are walked by asking for the next element or key, reading the
 * value, and then consuming the closing bracket, as skip_value does. Strings without escapes are
 * returned as views of the input; the others are decoded into scratch_, which the next string read
 * may clear.
 */
#include "serde/reader.h"

#include <algorithm>

#include "serde/error.h"
#include "serde/messages.h"
#include "util/text/utf8.h"

namespace fernwick::serde {
namespace {

bool is_digit(int c) { return c >= '0' && c <= '9'; }

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Length of the well-formed UTF-8 sequence starting at p, or 0 when it is malformed.
size_t utf8_length(const unsigned char* p, const unsigned char* end) {
  const unsigned c = p[0];
  // The bound is tested before the byte is read, and the && chains stop at the first failure, so a
  // sequence cut off by the end of input gives 0.
  auto cont = [&](size_t i, unsigned lo = 0x80, unsigned hi = 0xBF) {
    return p + i < end && p[i] >= lo && p[i] <= hi;
  };
  if (c >= 0xC2 && c <= 0xDF) return cont(1) ? 2 : 0;
  // The narrowed second byte rules out overlong forms after E0 and F0, surrogates after ED (ED A0
  // 80 would be U+D800) and values above U+10FFFF after F4.
  if (c == 0xE0) return cont(1, 0xA0) && cont(2) ? 3 : 0;
  if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) return cont(1) && cont(2) ? 3 : 0;
  if (c == 0xED) return cont(1, 0x80, 0x9F) && cont(2) ? 3 : 0;
  if (c == 0xF0) return cont(1, 0x90) && cont(2) && cont(3) ? 4 : 0;
  if (c >= 0xF1 && c <= 0xF3) return cont(1) && cont(2) && cont(3) ? 4 : 0;
  if (c == 0xF4) return cont(1, 0x80, 0x8F) && cont(2) && cont(3) ? 4 : 0;
  return 0;
}

}  // namespace

void Reader::fail_at(size_t index, std::string_view message) const {
  const std::string_view before(begin_, index);
  const size_t last_newline = before.rfind('\n');
  const size_t line_start = last_newline == std::string_view::npos ? 0 : last_newline + 1;
  const size_t line = 1 + static_cast<size_t>(std::count(begin_, begin_ + line_start, '\n'));
  std::string text(message);
  text += " at line " + std::to_string(line) + " column " + std::to_string(index - line_start);
  throw Error(text);
}

void Reader::fail_here(std::string_view message) const { fail_at(offset(), message); }

// Places the error on the byte not yet consumed. At the end of input there is no such byte, so the
// index is capped at the text length.
void Reader::fail_peek(std::string_view message) const {
  fail_at(std::min(offset() + 1, static_cast<size_t>(end_ - begin_)), message);
}

// Scalars are consumed and checked, so a malformed one raises its own error instead of the type
// error. For [ and { the cursor stays in front of the bracket.
std::string Reader::describe_next() {
  switch (peek()) {
    case 'n':
      bump();
      read_ident("ull");
      return "null";
    case 't':
      bump();
      read_ident("rue");
      return msg::kind_bool(true);
    case 'f':
      bump();
      read_ident("alse");
      return msg::kind_bool(false);
    case '"': return msg::kind_string(read_string());
    case '[': return "sequence";
    case '{': return "map";
    default: break;
  }
  if (detail::is_number_start(peek())) {
    const auto number = classify_number(scan_number());
    if (!number) fail_here("number out of range");
    return msg::kind_number(*number);
  }
  fail_peek("expected value");
}

void Reader::invalid_type(std::string_view expected) {
  // This must run before fail_here because it moves the cursor: for null at the start of the text,
  // the column is 4.
  const std::string kind = describe_next();
  fail_here(msg::invalid_type(kind, expected));
}

// The bytes from run to p are those not yet copied. For ab\ncd, the backslash appends "ab",
// parse_escape adds the newline, and the closing quote appends "cd". Without keep, the escapes are
// checked but the returned view is still undecoded.
std::string_view Reader::read_string_slow(const char* start, const char* p, bool keep) {
  bool copied = false;
  bool malformed = false;
  const char* run = start;
  if (keep) scratch_.clear();
  for (;;) {
    p = scan_plain(p);
    if (p == end_) {
      cur_ = end_;
      fail_here("EOF while parsing a string");
    }
    const auto c = static_cast<unsigned char>(*p);
    if (c == '"') {
      cur_ = p + 1;
      if (malformed) fail_here("invalid unicode code point");
      if (!copied || !keep) return {start, static_cast<size_t>(p - start)};
      scratch_.append(run, p);
      return scratch_;
    }
    if (c == '\\') {
      if (keep) scratch_.append(run, p);
      copied = true;
      cur_ = p + 1;
      parse_escape(keep);
      p = run = cur_;
      continue;
    }
    if (c < 0x20) {
      cur_ = keep ? p + 1 : p;
      fail_here("control character (\\u0000-\\u001F) found while parsing a string");
    }
    const size_t length = utf8_length(reinterpret_cast<const unsigned char*>(p),
                                      reinterpret_cast<const unsigned char*>(end_));
    if (length == 0) {
      // Bad UTF-8 is reported only at the closing quote, so a missing quote, a control character
      // or a bad escape further on is reported instead.
      malformed = true;
      ++p;
    } else {
      p += length;
    }
  }
}

// The cursor must be on the opening quote. Since keep is false, scratch_ is left untouched.
void Reader::skip_string() {
  ++cur_;
  read_string_slow(cur_, cur_, false);
}

void Reader::parse_escape(bool keep) {
  if (cur_ == end_) fail_here("EOF while parsing a string");
  const char c = *cur_++;
  char out;
  switch (c) {
    case '"': out = '"'; break;
    case '\\': out = '\\'; break;
    case '/': out = '/'; break;
    case 'b': out = '\b'; break;
    case 'f': out = '\f'; break;
    case 'n': out = '\n'; break;
    case 'r': out = '\r'; break;
    case 't': out = '\t'; break;
    case 'u': parse_unicode_escape(keep); return;
    default: fail_here("invalid escape");
  }
  if (keep) scratch_.push_back(out);
}

unsigned Reader::decode_hex4() {
  if (end_ - cur_ < 4) {
    cur_ = end_;
    fail_here("EOF while parsing a string");
  }
  unsigned value = 0;
  bool ok = true;
  for (int i = 0; i < 4; ++i) {
    // All four characters are consumed before a bad digit is reported, so the column lies after
    // the group. For 00E9 the value goes 0, 0, 14, 233.
    const int digit = hex_value(cur_[i]);
    ok = ok && digit >= 0;
    value = value * 16 + static_cast<unsigned>(digit < 0 ? 0 : digit);
  }
  cur_ += 4;
  if (!ok) fail_here("invalid escape");
  return value;
}

void Reader::parse_unicode_escape(bool keep) {
  const unsigned first = decode_hex4();
  if (first >= 0xDC00 && first <= 0xDFFF) fail_here("lone leading surrogate in hex escape");
  if (first < 0xD800 || first > 0xDBFF) {
    if (keep) util::text::append_utf8(scratch_, first);
    return;
  }
  // A leading surrogate must be followed by an escaped trailing one.
  for (const char expected : {'\\', 'u'}) {
    if (cur_ == end_) fail_here("EOF while parsing a string");
    if (*cur_++ != expected) fail_here("unexpected end of hex escape");
  }
  const unsigned second = decode_hex4();
  if (second < 0xDC00 || second > 0xDFFF) fail_here("lone leading surrogate in hex escape");
  // Each surrogate supplies ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
  if (keep)
    util::text::append_utf8(scratch_, 0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00));
}

// The caller has already consumed the first letter. What follows the word is not checked, so in
// nullx the x is left for the next read.
void Reader::read_ident(std::string_view rest) {
  for (const char expected : rest) {
    if (cur_ == end_) fail_here("EOF while parsing a value");
    if (*cur_++ != expected) fail_here("expected ident");
  }
}

// Checks the grammar only and returns the raw text. The cursor must not be at the end, since the
// first byte is read untested.
std::string_view Reader::scan_number() {
  const char* start = cur_;
  if (*cur_ == '-') ++cur_;
  if (cur_ == end_) fail_here("EOF while parsing a value");
  const char lead = *cur_++;
  if (lead == '0') {
    // A leading zero must stand alone in the integer part: 0.5 passes, 01 fails at the 1.
    if (is_digit(peek())) fail_peek("invalid number");
  } else if (is_digit(lead)) {
    while (is_digit(peek())) ++cur_;
  } else {
    fail_here("invalid number");
  }
  if (peek() == '.') {
    ++cur_;
    if (!is_digit(peek()))
      fail_peek(peek() == kEof ? "EOF while parsing a value" : "invalid number");
    while (is_digit(peek())) ++cur_;
  }
  if (peek() == 'e' || peek() == 'E') {
    ++cur_;
    if (peek() == '+' || peek() == '-') ++cur_;
    if (cur_ == end_) fail_here("EOF while parsing a value");
    if (!is_digit(*cur_++)) fail_here("invalid number");
    while (is_digit(peek())) ++cur_;
  }
  return {start, static_cast<size_t>(cur_ - start)};
}

void Reader::skip_value() {
  const int c = peek_ws();
  switch (c) {
    // fail_peek throws, so control does not run into the next case.
    case kEof: fail_peek("EOF while parsing a value");
    case 'n':
      bump();
      read_ident("ull");
      return;
    case 't':
      bump();
      read_ident("rue");
      return;
    case 'f':
      bump();
      read_ident("alse");
      return;
    case '"': skip_string(); return;
    case '[': {
      enter();
      bump();
      bool first = true;
      while (next_element(first)) skip_value();
      // next_element stops in front of the bracket, which is consumed here.
      bump();
      leave();
      return;
    }
    case '{': {
      enter();
      bump();
      bool first = true;
      std::string_view key;
      while (next_key(first, key)) {
        colon();
        skip_value();
      }
      bump();
      leave();
      return;
    }
    default: break;
  }
  if (detail::is_number_start(c)) {
    // The size is not checked, so a skipped 1e999 passes, while describe_next reports it as out of
    // range.
    scan_number();
    return;
  }
  fail_peek("expected value");
}

void Reader::fail_entry_separator(int c) const {
  fail_peek(c == kEof ? "EOF while parsing an object" : "expected `,` or `}`");
}

void Reader::fail_key(int c) const {
  // A closing brace here means a comma came before it, so an empty object must be recognised
  // before this is called.
  if (c == '}') fail_peek("trailing comma");
  if (c == kEof) fail_peek("EOF while parsing a value");
  fail_peek("key must be a string");
}

void Reader::fail_colon(int c) const {
  fail_peek(c == kEof ? "EOF while parsing an object" : "expected `:`");
}

// For [1,2] the first call clears first, the second takes the comma, and the third sees the
// bracket and returns false. A comma before any element returns true and is left for the element's
// reader to reject.
bool Reader::next_element(bool& first) {
  int c = peek_ws();
  if (c == ']') return false;
  if (c == ',' && !first) {
    bump();
    c = peek_ws();
  } else if (c == kEof) {
    fail_peek("EOF while parsing a list");
  } else if (first) {
    first = false;
  } else {
    fail_peek("expected `,` or `]`");
  }
  // Reached with a bracket only after a comma, as a bracket met at the start has already returned.
  if (c == ']') fail_peek("trailing comma");
  if (c == kEof) fail_peek("EOF while parsing a value");
  return true;
}

// Call this once the expected elements are read: after two of [1,2,3] it reports trailing
// characters.
void Reader::end_fixed_array() {
  const int c = peek_ws();
  if (c == ']') {
    bump();
    return;
  }
  if (c == ',') {
    bump();
    fail_peek(peek_ws() == ']' ? "trailing comma" : "trailing characters");
  }
  fail_peek(c == kEof ? "EOF while parsing a list" : "trailing characters");
}

void Reader::settle_object() {
  if (peek_ws() == '}') bump();
}

// Moves past a bracket, or a comma and its whitespace, and raises no error for anything else.
void Reader::settle_array() {
  const int c = peek_ws();
  if (c == ']') {
    bump();
  } else if (c == ',') {
    bump();
    peek_ws();
  }
}

void Reader::end_document() {
  // For "1 2" this fails at column 3.
  if (peek_ws() != kEof) fail_peek("trailing characters");
}

}  // namespace fernwick::serde
