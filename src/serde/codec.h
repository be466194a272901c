#pragma once

#include <charconv>
#include <concepts>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>

#include "serde/error.h"
#include "serde/messages.h"
#include "serde/number.h"
#include "serde/reader.h"
#include "serde/value.h"
#include "serde/writer.h"

namespace fernwick::serde {

/// How one C++ type is written and read. Specialise it for a type that is neither a declared
/// record (record.h), a declared enumeration (enum.h) nor one of the types provided here:
///
///   static void write(Writer&, const T&);
///   static void read(Reader&, T&);          // from JSON text, at the reader's cursor
///   static void read(const Value&, T&);     // from a parsed value; failures carry no position
///
/// A text reader fails through Reader::fail_here / fail_peek / invalid_type so that its
/// failures carry the position; a value reader throws serde::Error with the bare text.
template <class T, class Enable = void>
struct Codec;

/// True when Codec<T> is usable.
template <class T>
concept Serializable = requires {
  sizeof(Codec<T>);
};

namespace detail {

template <class I>
constexpr bool kSignedInteger = std::is_signed_v<I> || std::is_same_v<I, int128>;

/// Name of an integer type in the errors: "u8" … "u128", "i8" … "i128".
template <class I>
constexpr std::string_view integer_name() {
  constexpr bool kSigned = kSignedInteger<I>;
  switch (sizeof(I)) {
    case 1: return kSigned ? "i8" : "u8";
    case 2: return kSigned ? "i16" : "u16";
    case 4: return kSigned ? "i32" : "u32";
    case 8: return kSigned ? "i64" : "u64";
    default: return kSigned ? "i128" : "u128";
  }
}

/// The message for a number that does not fit I (or is not an integer at all).
std::string integer_error(std::string_view text, std::string_view name);

/// 128-bit integers are read from the digits themselves, so that every value of the width
/// reads exactly.
template <class I>
bool int128_from_text(std::string_view text, I& out, std::string& error) {
  const bool negative = text[0] == '-';
  if (text.find_first_of(".eE") != std::string_view::npos) {
    error = integer_error(text, integer_name<I>());
    return false;
  }
  const auto magnitude = parse_uint128_digits(text.substr(negative ? 1 : 0));
  if (!magnitude) {
    error = "number out of range";
    return false;
  }
  constexpr bool kSigned = kSignedInteger<I>;
  constexpr uint128 kMax = kSigned ? (uint128{1} << 127) - 1 : ~uint128{0};
  if (negative && *magnitude == 0) {  // "-0" is zero, as for the narrower widths
    out = 0;
    return true;
  }
  if (negative && kSigned && *magnitude <= kMax + 1) {
    out = static_cast<I>(uint128{0} - *magnitude);
    return true;
  }
  if (!negative && *magnitude <= kMax) {
    out = static_cast<I>(*magnitude);
    return true;
  }
  error = msg::invalid_value("integer `" + std::string(text) + "`", integer_name<I>());
  return false;
}

/// Converts the text of a well-formed JSON number to I; on failure returns false and sets
/// `error` to the message ("invalid value: integer `300`, expected u8", ...).
template <class I>
bool integer_from_text(std::string_view text, I& out, std::string& error) {
  if constexpr (sizeof(I) == 16) {
    return int128_from_text(text, out, error);
  } else {
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    if (ec == std::errc() && ptr == text.data() + text.size() && (text != "-0")) return true;
    if (text == "-0") {
      out = 0;
      return true;
    }
    error = integer_error(text, integer_name<I>());
    return false;
  }
}

}  // namespace detail

template <>
struct Codec<bool> {
  static void write(Writer& w, bool v) { w.boolean(v); }
  static void read(Reader& r, bool& out) {
    switch (r.peek_ws()) {
      case 't':
        r.bump();
        r.read_ident("rue");
        out = true;
        return;
      case 'f':
        r.bump();
        r.read_ident("alse");
        out = false;
        return;
      case Reader::kEof: r.fail_peek("EOF while parsing a value");
      default: r.invalid_type("a boolean");
    }
  }
  static void read(const Value& v, bool& out) {
    if (!v.is_bool()) throw Error(msg::invalid_type(v.describe(), "a boolean"));
    out = v.as_bool();
  }
};

template <class I>
requires(std::integral<I> && !std::same_as<I, bool> && !std::same_as<I, char>) ||
    std::same_as<I, int128> || std::same_as<I, uint128> struct Codec<I> {
  static void write(Writer& w, I v) { w.integer(v); }
  static void read(Reader& r, I& out) {
    const int c = r.peek_ws();
    if (c == Reader::kEof) r.fail_peek("EOF while parsing a value");
    if (!detail::is_number_start(c)) r.invalid_type(detail::integer_name<I>());
    std::string error;
    if (!detail::integer_from_text(r.scan_number(), out, error)) r.fail_here(error);
  }
  static void read(const Value& v, I& out) {
    if (!v.is_number()) throw Error(msg::invalid_type(v.describe(), detail::integer_name<I>()));
    std::string error;
    if (!detail::integer_from_text(v.number_text(), out, error)) throw Error(error);
  }
};

template <std::floating_point F>
struct Codec<F> {
  static constexpr std::string_view kName = sizeof(F) == 4 ? "f32" : "f64";
  static void write(Writer& w, F v) { w.floating(static_cast<double>(v)); }
  static void read(Reader& r, F& out) {
    const int c = r.peek_ws();
    if (c == Reader::kEof) r.fail_peek("EOF while parsing a value");
    if (!detail::is_number_start(c)) r.invalid_type(kName);
    const auto number = classify_number(r.scan_number());
    if (!number) r.fail_here("number out of range");
    out = static_cast<F>(as_double(*number));
  }
  static void read(const Value& v, F& out) {
    if (!v.is_number()) throw Error(msg::invalid_type(v.describe(), kName));
    const auto number = classify_number(v.number_text());
    if (!number) throw Error("number out of range");
    out = static_cast<F>(as_double(*number));
  }
  static double as_double(const Number& n) {
    switch (n.kind) {
      case Number::Kind::Unsigned: return static_cast<double>(n.u);
      case Number::Kind::Signed: return static_cast<double>(n.i);
      case Number::Kind::Float: return n.f;
    }
    return 0;
  }
};

template <>
struct Codec<std::string> {
  static void write(Writer& w, const std::string& v) { w.string(v); }
  static void read(Reader& r, std::string& out) {
    const int c = r.peek_ws();
    if (c == '"') {
      const std::string_view text = r.read_string();
      // A string too small for the text is replaced by one made at the text's length, which
      // is quicker than assign() growing it.
      if (text.size() > out.capacity()) {
        out = std::string(text);
      } else {
        out.assign(text);
      }
      return;
    }
    if (c == Reader::kEof) r.fail_peek("EOF while parsing a value");
    r.invalid_type("a string");
  }
  static void read(const Value& v, std::string& out) {
    if (!v.is_string()) throw Error(msg::invalid_type(v.describe(), "a string"));
    out = v.as_string();
  }
};

template <>
struct Codec<Value> {
  static void write(Writer& w, const Value& v) { detail::write_value(w, v); }
  static void read(Reader& r, Value& out) { out = detail::read_value(r, true); }
  static void read(const Value& v, Value& out) { out = v; }
};

}  // namespace fernwick::serde
