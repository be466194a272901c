/*
 * Builds a JSON reader and writer for T from the field list in Record<T>::fields. RecordInfo
 * flattens keys and aliases into one compile-time name table; RecordCodec matches incoming keys
 * against it and calls the field's reader through an array of function pointers indexed by field.
 * A record may arrive as an object or as an array in declared order, from text or from a parsed
 * Value, and is written as an object. In the object form a bitset of seen fields catches repeats,
 * then tells complete_fields which fields to default or report once the last entry is read.
 */
#pragma once

#include <array>
#include <bitset>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "serde/codec.h"
#include "serde/field.h"
#include "serde/same_text.h"
#include "serde/sequence.h"
#include "serde/std_codecs.h"

namespace fernwick::serde {
namespace detail {

/// Everything the generic record reader and writer derive from a declaration.
template <class T>
struct RecordInfo {
  using Fields = std::remove_cvref_t<decltype(Record<T>::fields)>;
  static constexpr size_t kCount = std::tuple_size_v<Fields>;
  static constexpr const Fields& fields() { return Record<T>::fields; }

  template <size_t I>
  static constexpr const auto& at() {
    return std::get<I>(Record<T>::fields);
  }

  /// One entry per key text (declared keys and aliases) with the field it fills.
  struct Name {
    std::string_view text;
    size_t field = 0;
  };
  static constexpr size_t kNameCount = [] {
    size_t n = 0;
    std::apply([&](const auto&... f) { ((n += 1 + f.alias_count), ...); }, Record<T>::fields);
    return n;
  }();
  static constexpr std::array<Name, kNameCount> kNames = [] {
    std::array<Name, kNameCount> names{};
    size_t n = 0;
    size_t index = 0;
    std::apply(
        [&](const auto&... f) {
          (
              [&] {
                // The declared key goes in ahead of its aliases, and first_name relies on that
                // order. Fields a and b, where b has the alias c, give {a, 0}, {b, 1}, {c, 1}.
                names[n++] = Name{f.key, index};
                for (size_t a = 0; a < f.alias_count; ++a) names[n++] = Name{f.aliases[a], index};
                ++index;
              }(),
              ...);
        },
        Record<T>::fields);
    return names;
  }();
  static const std::string& expecting() {
    static const std::string text = "struct " + std::string(Record<T>::name);
    return text;
  }
  static const std::string& array_expecting() {
    static const std::string text = msg::struct_with_elements(Record<T>::name, kCount);
    return text;
  }

  /// Field index for a key text, or -1. Keys mostly arrive in declared order, so the search
  /// starts at the name after the previous match.
  static int match(std::string_view key, size_t& hint) {
    // Tries each name at most once, wrapping at the end: with 3 names and a hint of 2 the order is
    // 2, 0, 1. A hit on name 2 sets the hint back to 0; a miss leaves it alone, so an unknown key
    // does not disturb the run of declared ones.
    for (size_t step = 0; step < kNameCount; ++step) {
      size_t i = hint + step;
      if (i >= kNameCount) i -= kNameCount;
      const Name& name = kNames[i];
      if (same_text(name.text, key)) {
        hint = i + 1 == kNameCount ? 0 : i + 1;
        return static_cast<int>(name.field);
      }
    }
    return -1;
  }
};

template <class T, size_t I>
void read_field_text(Reader& r, T& out) {
  constexpr const auto& f = RecordInfo<T>::template at<I>();
  using M = typename std::remove_cvref_t<decltype(f)>::Member;
  Codec<M>::read(r, out.*(f.member));
}

template <class T, size_t I>
void read_field_value(const Value& v, T& out) {
  constexpr const auto& f = RecordInfo<T>::template at<I>();
  using M = typename std::remove_cvref_t<decltype(f)>::Member;
  Codec<M>::read(v, out.*(f.member));
}

template <class T, size_t... Is>
constexpr auto text_readers(std::index_sequence<Is...>) {
  return std::array<void (*)(Reader&, T&), sizeof...(Is)>{&read_field_text<T, Is>...};
}
template <class T, size_t... Is>
constexpr auto value_readers(std::index_sequence<Is...>) {
  return std::array<void (*)(const Value&, T&), sizeof...(Is)>{&read_field_value<T, Is>...};
}

/// Fills the fields that did not appear; returns the declared key of the first required one
/// that is missing, or an empty view.
template <class T, size_t N>
std::string_view complete_fields(T& out, const std::bitset<N>& seen) {
  std::string_view missing;
  size_t index = 0;
  std::apply(
      [&](const auto&... f) {
        (
            [&] {
              // The index has to advance before the early return, or later fields would be tested
              // against the wrong bit. Once one field is missing, the rest are passed over.
              const size_t i = index++;
              if (seen[i] || !missing.empty()) return;
              if (f.has_default) {
                // Without a factory the member keeps the value it already has in out.
                if (f.has_factory) out.*(f.member) = f.make_default();
              } else if constexpr (std::remove_cvref_t<decltype(f)>::kOptionalType) {
                (out.*(f.member)).reset();
              } else {
                missing = f.key;
              }
            }(),
            ...);
      },
      Record<T>::fields);
  return missing;
}

/// Default for field I in the array form, or false when it has none.
template <class T, size_t I>
bool default_field(T& out) {
  constexpr const auto& f = RecordInfo<T>::template at<I>();
  // An optional member without a declared default counts as having none here, so a short array
  // fails on it, while complete_fields resets it in the object form.
  if constexpr (!f.has_default) {
    return false;
  } else {
    if (f.has_factory) out.*(f.member) = f.make_default();
    return true;
  }
}

// Writes the entries without the braces. Pass false for first when the object already has an entry
// before them, so that a comma is put in between.
template <class T>
void write_fields(Writer& w, const T& v, bool first) {
  std::apply(
      [&](const auto&... f) {
        (
            [&] {
              const auto& value = v.*(f.member);
              // A skipped field leaves first untouched: if a is skipped and b is written, b gets
              // no comma before it.
              if (f.skip_when && f.skip_when(value)) return;
              if (!first) w.put(',');
              first = false;
              w.key(f.key);
              Codec<std::remove_cvref_t<decltype(value)>>::write(w, value);
            }(),
            ...);
      },
      Record<T>::fields);
}

template <class T>
struct RecordCodec {
  using Info = RecordInfo<T>;
  static constexpr size_t N = Info::kCount;
  static constexpr auto kTextReaders = text_readers<T>(std::make_index_sequence<N>());
  static constexpr auto kValueReaders = value_readers<T>(std::make_index_sequence<N>());

  static void write(Writer& w, const T& v) {
    w.put('{');
    write_fields(w, v, true);
    w.put('}');
  }

  static void read(Reader& r, T& out) {
    const int c = r.peek_ws();
    if (c == '{') {
      read_object_form(r, out);
    } else if (c == '[') {
      read_array_form(r, out);
    } else if (c == Reader::kEof) {
      r.fail_peek("EOF while parsing a value");
    } else {
      r.invalid_type(Info::expecting());
    }
  }

  static void read_object_form(Reader& r, T& out) {
    r.enter();
    r.bump();
    std::bitset<N> seen;
    try {
      bool first = true;
      std::string_view key;
      size_t hint = 0;
      while (r.next_key(first, key)) {
        // The key may be a view into the reader's scratch buffer, so it has to be matched before
        // the value is read; after this just the index is used.
        const int index = Info::match(key, hint);
        if (index < 0) {
          r.colon();
          r.skip_value();
          continue;
        }
        // The bits stand for fields, not names, so a key followed by its own alias is a repeat.
        // The colon is still unread, which places the failure at the closing quote of the repeated
        // key.
        if (seen[static_cast<size_t>(index)]) {
          r.fail_here(msg::duplicate_field(Info::kNames[first_name(index)].text));
        }
        seen.set(static_cast<size_t>(index));
        r.colon();
        kTextReaders[static_cast<size_t>(index)](r, out);
      }
    } catch (Unplaced& failure) {
      // Unplaced brings a message without a position. Settling first consumes what closes the
      // object, so that fail_here reports where reading stopped.
      r.settle_object();
      r.fail_here(failure.message);
    }
    // The closing brace is consumed before the check for missing fields, so that failure reports
    // the brace's column.
    r.bump();
    r.leave();
    const std::string_view missing = complete_fields(out, seen);
    if (!missing.empty()) r.fail_here(msg::missing_field(missing));
  }

  static void read_array_form(Reader& r, T& out) {
    r.enter();
    r.bump();
    try {
      bool first = true;
      bool ended = false;
      read_elements(r, out, first, ended, std::make_index_sequence<N>());
    } catch (Unplaced& failure) {
      r.settle_array();
      r.fail_here(failure.message);
    }
    r.end_fixed_array();
    r.leave();
  }

  template <size_t... Is>
  static void read_elements(Reader& r, T& out, bool& first, bool& ended,
                            std::index_sequence<Is...>) {
    (read_element<Is>(r, out, first, ended), ...);
  }

  template <size_t I>
  static void read_element(Reader& r, T& out, bool& first, bool& ended) {
    // Once the closing bracket is met, ended keeps later fields from asking for another element.
    // With N = 3 and [7], field 0 reads 7, field 1 meets the bracket and takes its default if it
    // has one, and field 2 then goes straight to its own.
    if (!ended && r.next_element(first)) {
      read_field_text<T, I>(r, out);
      return;
    }
    ended = true;
    if (default_field<T, I>(out)) return;
    r.bump();  // the closing bracket: the failure reports the position after it
    r.fail_here(msg::invalid_length(I, Info::array_expecting()));
  }

  static void read(const Value& v, T& out) {
    if (v.is_object()) {
      read_object_value(v, out);
    } else if (v.is_array()) {
      read_array_value(v, out);
    } else {
      // Reading from a Value involves no text position, so failures here throw Error with the
      // message alone.
      throw Error(msg::invalid_type(v.describe(), Info::expecting()));
    }
  }

  static void read_object_value(const Value& v, T& out) {
    std::bitset<N> seen;
    size_t hint = 0;
    for (const auto& member : v.as_object()) {
      const int index = Info::match(member.key, hint);
      if (index < 0) continue;
      if (seen[static_cast<size_t>(index)]) {
        throw Error(msg::duplicate_field(Info::kNames[first_name(index)].text));
      }
      seen.set(static_cast<size_t>(index));
      kValueReaders[static_cast<size_t>(index)](member.value, out);
    }
    const std::string_view missing = complete_fields(out, seen);
    if (!missing.empty()) throw Error(msg::missing_field(missing));
  }

  static void read_array_value(const Value& v, T& out) {
    const auto& items = v.as_array();
    read_value_elements(items, out, std::make_index_sequence<N>());
    // Checked after reading, so a failure in one of the first N elements is reported ahead of the
    // excess. With N = 2 and 3 items the length reported is 3.
    if (items.size() > N) throw Error(msg::invalid_length(items.size(), "fewer elements in array"));
  }

  template <size_t... Is>
  static void read_value_elements(const Value::Array& items, T& out, std::index_sequence<Is...>) {
    (
        [&] {
          if (Is < items.size()) {
            read_field_value<T, Is>(items[Is], out);
          } else if (!default_field<T, Is>(out)) {
            throw Error(msg::invalid_length(Is, Info::array_expecting()));
          }
        }(),
        ...);
  }

  /// Index into kNames of the declared key of field `index`.
  static size_t first_name(int index) {
    for (size_t i = 0; i < Info::kNameCount; ++i) {
      if (Info::kNames[i].field == static_cast<size_t>(index)) return i;
    }
    // Not reached for an index that came from match, since each such field has an entry in kNames.
    return 0;
  }
};

}  // namespace detail

// Records nest through this specialization: a member whose type is itself a declared record is
// read and written by Codec<M> in the same way.
template <DeclaredRecord T>
struct Codec<T> : detail::RecordCodec<T> {};

}  // namespace fernwick::serde
