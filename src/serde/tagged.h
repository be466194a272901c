#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "serde/record.h"

namespace fernwick::serde {

/// An internally tagged enumeration: a std::variant of declared records (or a type derived
/// from one), written as one object whose first key is the tag. Specialise it once:
///
///   using AnyProfile = std::variant<MicrosoftProfile, FernwickProfile, FreeProfile>;
///   template <> struct fernwick::serde::Tagged<AnyProfile> {
///     static constexpr std::string_view name = "AnyProfile";
///     static constexpr std::string_view tag = "type";
///     static constexpr std::array<std::string_view, 3> tags = {"Microsoft", "Fernwick", "Free"};
///   };
///
/// Reading accepts the tag anywhere in the object (or as the first element of an array); the
/// other entries are buffered and read as the tagged record, so failures inside that record
/// carry no position of their own.
template <class T>
struct Tagged;

/// An untagged enumeration: a std::variant whose alternatives are tried in order on the parsed
/// value; none matching fails with "data did not match any variant of untagged enum {name}".
///
///   template <> struct fernwick::serde::Untagged<Argument> {
///     static constexpr std::string_view name = "Argument";
///   };
template <class T>
struct Untagged;

namespace detail {

template <class... Ts>
std::variant<Ts...>& as_variant(std::variant<Ts...>& v) {
  return v;
}
template <class... Ts>
const std::variant<Ts...>& as_variant(const std::variant<Ts...>& v) {
  return v;
}
template <class T>
using VariantOf = std::remove_cvref_t<decltype(as_variant(std::declval<T&>()))>;

template <class Var, size_t... Is, class F>
void with_alternative(size_t index, Var& var, F&& f, std::index_sequence<Is...>) {
  ((Is == index ? (f(var.template emplace<Is>()), 0) : 0), ...);
}

/// Emplaces alternative `index` of `out` and reads it from `value` by the record rules.
template <class T>
void read_tagged_alternative(size_t index, const Value& value, T& out) {
  using Var = VariantOf<T>;
  with_alternative(
      index, as_variant(out),
      [&](auto& alt) { Codec<std::remove_cvref_t<decltype(alt)>>::read(value, alt); },
      std::make_index_sequence<std::variant_size_v<Var>>());
}

std::string tagged_expecting(std::string_view name);
/// The index of `text` among `tags`, or the "unknown variant" message.
bool match_tag(std::string_view text, std::span<const std::string_view> tags, size_t& index,
               std::string& error);

}  // namespace detail

template <class T>
requires requires { Tagged<T>::tag; }
struct Codec<T> {
  using Decl = Tagged<T>;
  static_assert(std::tuple_size_v<std::remove_cvref_t<decltype(Decl::tags)>> ==
                    std::variant_size_v<detail::VariantOf<T>>,
                "one tag text per alternative, in the alternatives' order");

  static void write(Writer& w, const T& v) {
    std::visit(
        [&](const auto& alt) {
          w.put('{');
          w.key(Decl::tag);
          w.put('"');
          w.raw(Decl::tags[detail::as_variant(v).index()]);
          w.put('"');
          detail::write_fields(w, alt, false);
          w.put('}');
        },
        detail::as_variant(v));
  }

  static void read(Reader& r, T& out) {
    const int c = r.peek_ws();
    size_t index = 0;
    Value rest;
    if (c == '{') {
      rest = buffer_object(r, index);
    } else if (c == '[') {
      rest = buffer_array(r, index);
    } else if (c == Reader::kEof) {
      r.fail_peek("EOF while parsing a value");
    } else {
      r.invalid_type(detail::tagged_expecting(Decl::name));
    }
    try {
      detail::read_tagged_alternative(index, rest, out);
    } catch (const Error& e) {
      throw detail::Unplaced{e.what()};
    }
  }

  static void read(const Value& v, T& out) {
    size_t index = 0;
    Value rest;
    if (v.is_object()) {
      bool found = false;
      Value::Object members;
      for (const auto& m : v.as_object()) {
        if (m.key != Decl::tag) {
          members.push_back(m);
          continue;
        }
        if (found) throw Error(msg::duplicate_field(Decl::tag));
        found = true;
        index = tag_of(m.value);
      }
      if (!found) throw Error(msg::missing_field(Decl::tag));
      rest = Value(std::move(members));
    } else if (v.is_array() && !v.as_array().empty()) {
      index = tag_of(v.as_array()[0]);
      rest = Value(Value::Array(v.as_array().begin() + 1, v.as_array().end()));
    } else if (v.is_array()) {
      throw Error(msg::missing_field(Decl::tag));
    } else {
      throw Error(msg::invalid_type(v.describe(), detail::tagged_expecting(Decl::name)));
    }
    detail::read_tagged_alternative(index, rest, out);
  }

 private:
  static size_t tag_of(const Value& v) {
    if (!v.is_string()) throw Error(msg::invalid_type(v.describe(), "variant identifier"));
    size_t index = 0;
    std::string error;
    if (!detail::match_tag(v.as_string(), Decl::tags, index, error)) throw Error(error);
    return index;
  }

  static size_t read_tag(Reader& r) {
    const int c = r.peek_ws();
    if (c == Reader::kEof) r.fail_peek("EOF while parsing a value");
    if (c != '"') r.invalid_type("variant identifier");
    size_t index = 0;
    std::string error;
    if (!detail::match_tag(r.read_string(), Decl::tags, index, error)) r.fail_here(error);
    return index;
  }

  static Value buffer_object(Reader& r, size_t& index) {
    bool found = false;
    Value::Object members;
    r.enter();
    r.bump();
    bool first = true;
    std::string_view key;
    while (r.next_key(first, key)) {
      if (key == Decl::tag) {
        if (found) r.fail_here(msg::duplicate_field(Decl::tag));
        found = true;
        r.colon();
        index = read_tag(r);
        continue;
      }
      std::string owned(key);
      r.colon();
      members.push_back(Value::Member{std::move(owned), detail::read_value(r, false)});
    }
    r.bump();
    r.leave();
    if (!found) r.fail_here(msg::missing_field(Decl::tag));
    return Value(std::move(members));
  }

  static Value buffer_array(Reader& r, size_t& index) {
    r.enter();
    r.bump();
    bool first = true;
    if (!r.next_element(first)) {
      r.bump();
      r.fail_here(msg::missing_field(Decl::tag));
    }
    index = read_tag(r);
    Value::Array items;
    while (r.next_element(first)) items.push_back(detail::read_value(r, false));
    r.bump();
    r.leave();
    return Value(std::move(items));
  }
};

template <class T>
requires requires { Untagged<T>::name; }
struct Codec<T> {
  using Var = detail::VariantOf<T>;

  static void write(Writer& w, const T& v) {
    std::visit([&](const auto& alt) { Codec<std::remove_cvref_t<decltype(alt)>>::write(w, alt); },
               detail::as_variant(v));
  }

  static void read(Reader& r, T& out) {
    const Value buffered = detail::read_value(r, false);
    if (!try_all(buffered, out, std::make_index_sequence<std::variant_size_v<Var>>())) {
      throw detail::Unplaced{no_match()};
    }
  }

  static void read(const Value& v, T& out) {
    if (!try_all(v, out, std::make_index_sequence<std::variant_size_v<Var>>())) {
      throw Error(no_match());
    }
  }

 private:
  static std::string no_match() {
    return "data did not match any variant of untagged enum " + std::string(Untagged<T>::name);
  }

  template <size_t... Is>
  static bool try_all(const Value& v, T& out, std::index_sequence<Is...>) {
    return (try_one<Is>(v, out) || ...);
  }

  template <size_t I>
  static bool try_one(const Value& v, T& out) {
    using Alt = std::variant_alternative_t<I, Var>;
    try {
      Alt alt{};
      Codec<Alt>::read(v, alt);
      detail::as_variant(out).template emplace<I>(std::move(alt));
      return true;
    } catch (const Error&) {
      return false;
    }
  }
};

}  // namespace fernwick::serde
