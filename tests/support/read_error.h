#pragma once

#include <string>
#include <string_view>

#include "serde/json.h"

namespace fernwick::test {

/// The error text of reading T from JSON `text`, or "no error".
template <class T>
std::string read_error(std::string_view text) {
  try {
    (void)serde::from_json<T>(text);
  } catch (const serde::Error& e) {
    return e.what();
  }
  return "no error";
}

/// The error text of reading T from the parsed value of `text`, or "no error".
template <class T>
std::string value_error(std::string_view text) {
  try {
    (void)serde::from_value<T>(serde::parse_value(text));
  } catch (const serde::Error& e) {
    return e.what();
  }
  return "no error";
}

}  // namespace fernwick::test
