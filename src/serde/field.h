#pragma once

#include <array>
#include <cstddef>
#include <map>
#include <optional>
#include <string_view>
#include <tuple>
#include <type_traits>

namespace fernwick::serde {

namespace detail {

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

/// "Absent" for the skip rule: an empty optional, or an empty list or map.
template <class M>
constexpr bool is_absent(const M& value) {
  if constexpr (IsOptional<M>::value) {
    return !value.has_value();
  } else if constexpr (requires { value.empty(); }) {
    return value.empty();
  } else {
    return false;
  }
}

}  // namespace detail

/// One field of a record declaration: the JSON key, the member, and the per-key rules.
///
/// Reading: a key is required unless the member is a std::optional (a missing key and null
/// both give no value) or the field is `defaulted()` (a missing key keeps the member's default;
/// in the array form, trailing values may be left off only for defaulted fields).
/// Writing: every key is written in declared order; an absent optional is written as null
/// unless the field says `skip_if_absent()`.
template <class T, class M>
struct Field {
  using Owner = T;
  using Member = M;
  static constexpr size_t kMaxAliases = 4;

  std::string_view key;
  M T::*member;
  std::array<std::string_view, kMaxAliases> aliases{};
  size_t alias_count = 0;
  bool has_default = false;
  bool has_factory = false;
  M (*make_default)() = nullptr;
  bool (*skip_when)(const M&) = nullptr;

  /// A further key text that fills the same field on reading.
  constexpr Field alias(std::string_view text) const {
    Field f = *this;
    f.aliases[f.alias_count++] = text;
    return f;
  }
  /// A missing key keeps the value the member has in a value-initialised record.
  constexpr Field defaulted() const {
    Field f = *this;
    f.has_default = true;
    return f;
  }
  /// A missing key takes the value `make()` returns.
  constexpr Field defaulted(M (*make)()) const {
    Field f = *this;
    f.has_default = true;
    f.has_factory = true;
    f.make_default = make;
    return f;
  }
  /// The key is left out when the value is absent: an empty optional, list or map.
  constexpr Field skip_if_absent() const {
    Field f = *this;
    f.skip_when = +[](const M& value) { return detail::is_absent(value); };
    return f;
  }
  /// The key is left out whenever `skip(value)` is true.
  constexpr Field skip_if(bool (*skip)(const M&)) const {
    Field f = *this;
    f.skip_when = skip;
    return f;
  }

  /// Absent from the object form without an error.
  static constexpr bool kOptionalType = detail::IsOptional<M>::value;
};

/// Declares a field: `field("key", &Record::member)`.
template <class T, class M>
constexpr Field<T, M> field(std::string_view key, M T::*member) {
  return Field<T, M>{key, member};
}

/// The fields of `Base` declared for `Derived`, a record that is `Base` with members of its own:
///   fields = std::tuple_cat(fields_of_base<Derived>(Record<Base>::fields), std::tuple{...});
/// so the keys and rules of the base are declared once.
template <class Derived, class Base, class M>
constexpr Field<Derived, M> field_of_base(const Field<Base, M>& base) {
  static_assert(std::is_base_of_v<Base, Derived>);
  Field<Derived, M> f{base.key, static_cast<M Derived::*>(base.member)};
  f.aliases = base.aliases;
  f.alias_count = base.alias_count;
  f.has_default = base.has_default;
  f.has_factory = base.has_factory;
  f.make_default = base.make_default;
  f.skip_when = base.skip_when;
  return f;
}

template <class Derived, class... Fields>
constexpr auto fields_of_base(const std::tuple<Fields...>& base) {
  return std::apply([](const auto&... f) { return std::tuple{field_of_base<Derived>(f)...}; },
                    base);
}

/// A record's declaration. Specialise it once per record type:
///
///   template <> struct fernwick::serde::Record<Entry> {
///     static constexpr std::string_view name = "Entry";
///     static constexpr auto fields = std::tuple{
///         field("name", &Entry::name),
///         field("note", &Entry::note).skip_if_absent(),
///     };
///   };
template <class T>
struct Record;

template <class T>
concept DeclaredRecord = requires {
  Record<T>::name;
  Record<T>::fields;
};

}  // namespace fernwick::serde
