#pragma once

#include <string>
#include <string_view>

#include "serde/codec.h"

namespace fernwick::serde {

/// Appends the compact JSON form of `value` to `out`.
template <Serializable T>
void append_json(std::string& out, const T& value) {
  Writer writer(out);
  Codec<T>::write(writer, value);
}

/// The compact JSON form of `value`: keys in declared order, no whitespace.
template <Serializable T>
std::string to_json(const T& value) {
  std::string out;
  out.reserve(128);
  append_json(out, value);
  return out;
}

/// Reads one T from JSON text that holds exactly one value (whitespace around it aside).
/// Throws serde::Error; failures found in the text end with " at line {} column {}".
template <Serializable T>
T from_json(std::string_view text) {
  Reader reader(text);
  T out{};
  try {
    Codec<T>::read(reader, out);
  } catch (detail::Unplaced& failure) {
    throw Error(failure.message);
  }
  reader.end_document();
  return out;
}

/// Reads one T from a parsed value (for example a command argument). Throws serde::Error with
/// the bare message: a parsed value has no text positions.
template <Serializable T>
T from_value(const Value& value) {
  T out{};
  Codec<T>::read(value, out);
  return out;
}

/// Parses JSON text into a Value: objects get their keys in ascending byte order and a repeated
/// key keeps its last value.
Value parse_value(std::string_view text);

/// The value tree of `value`, as parse_value would give for its JSON text (so object keys come
/// out sorted).
template <Serializable T>
Value to_value(const T& value) {
  return parse_value(to_json(value));
}

}  // namespace fernwick::serde
