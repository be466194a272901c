#pragma once

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "serde/codec.h"
#include "serde/same_text.h"

namespace fernwick::serde {

/// One variant of a declared enumeration: the value, the text writers produce, and further
/// texts accepted on reading.
template <class E>
struct Variant {
  static constexpr size_t kMaxAliases = 3;
  E value;
  std::string_view text;
  std::array<std::string_view, kMaxAliases> aliases{};
  size_t alias_count = 0;

  constexpr Variant alias(std::string_view other) const {
    Variant v = *this;
    v.aliases[v.alias_count++] = other;
    return v;
  }
};

template <class E>
constexpr Variant<E> variant(E value, std::string_view text) {
  return Variant<E>{value, text};
}

/// An enumeration carried as a JSON string. Specialise it once per enum type:
///
///   template <> struct fernwick::serde::Enum<ImageKind> {
///     static constexpr auto variants = std::array{
///         variant(ImageKind::Url, "Url"), variant(ImageKind::File, "File")};
///     // optional: every other text reads as this variant instead of failing
///     static constexpr ImageKind other = ImageKind::Unknown;
///   };
///
/// Matching is exact and case-sensitive. A text that names no variant fails with
/// "unknown variant `{}`, expected {}" listing the accepted texts in declared order (a
/// variant's texts in byte order among themselves).
template <class E>
struct Enum;

template <class E>
concept DeclaredEnum = requires {
  Enum<E>::variants;
};

/// The text a declared enumeration value is written as.
template <DeclaredEnum E>
constexpr std::string_view enum_text(E value) {
  for (const auto& v : Enum<E>::variants) {
    if (v.value == value) return v.text;
  }
  return {};
}

namespace detail {

template <class E>
struct EnumInfo {
  static const std::vector<std::string_view>& accepted() {
    static const std::vector<std::string_view> names = [] {
      std::vector<std::string_view> out;
      for (const auto& v : Enum<E>::variants) {
        std::vector<std::string_view> own{v.text};
        for (size_t a = 0; a < v.alias_count; ++a) own.push_back(v.aliases[a]);
        std::sort(own.begin(), own.end());
        out.insert(out.end(), own.begin(), own.end());
      }
      return out;
    }();
    return names;
  }

  /// The variant for `text`, or the error message.
  static bool match(std::string_view text, E& out, std::string& error) {
    for (const auto& v : Enum<E>::variants) {
      bool hit = same_text(v.text, text);
      for (size_t a = 0; a < v.alias_count && !hit; ++a) hit = same_text(v.aliases[a], text);
      if (hit) {
        out = v.value;
        return true;
      }
    }
    if constexpr (requires { Enum<E>::other; }) {
      out = Enum<E>::other;
      return true;
    } else {
      error = msg::unknown_variant(text, accepted());
      return false;
    }
  }
};

}  // namespace detail

template <DeclaredEnum E>
struct Codec<E> {
  using Info = detail::EnumInfo<E>;

  static void write(Writer& w, E v) {
    w.put('"');
    w.raw(enum_text(v));
    w.put('"');
  }

  static void read(Reader& r, E& out) {
    const int c = r.peek_ws();
    std::string error;
    if (c == '"') {
      if (!Info::match(r.read_string(), out, error)) r.fail_here(error);
    } else if (c == '{') {
      read_single_entry(r, out);
    } else {
      r.fail_peek(c == Reader::kEof ? "EOF while parsing a value" : "expected value");
    }
  }

  // The one-entry object form {"Variant": null}; writers never produce it.
  static void read_single_entry(Reader& r, E& out) {
    r.enter();
    r.bump();
    const int c = r.peek_ws();
    if (c == Reader::kEof) r.fail_peek("EOF while parsing an object");
    if (c == '}') r.fail_peek("expected value");
    if (c != '"') r.fail_peek("key must be a string");
    std::string error;
    if (!Info::match(r.read_string(), out, error)) r.fail_here(error);
    r.colon();
    const int v = r.peek_ws();
    if (v == Reader::kEof) r.fail_peek("EOF while parsing an object");
    if (v != 'n') r.invalid_type("unit");
    r.bump();
    r.read_ident("ull");
    const int close = r.peek_ws();
    if (close == Reader::kEof) r.fail_here("EOF while parsing an object");
    if (close != '}') r.fail_here("expected value");
    r.bump();
    r.leave();
  }

  static void read(const Value& v, E& out) {
    std::string error;
    if (v.is_string()) {
      if (!Info::match(v.as_string(), out, error)) throw Error(error);
      return;
    }
    if (v.is_object()) {
      const auto& members = v.as_object();
      if (members.size() != 1) throw Error(msg::invalid_value("map", "map with a single key"));
      if (!Info::match(members[0].key, out, error)) throw Error(error);
      if (!members[0].value.is_null()) {
        throw Error(msg::invalid_type(members[0].value.describe(), "unit"));
      }
      return;
    }
    throw Error(msg::invalid_type(v.describe(), "string or map"));
  }
};

}  // namespace fernwick::serde
