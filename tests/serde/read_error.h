#pragma once

#include <string>
#include <string_view>

#include "serde/json.h"

namespace fernwick::serde::testing {

/// The error text of reading T from `text`, or "no error".
template <class T>
std::string read_error(std::string_view text) {
  try {
    (void)from_json<T>(text);
  } catch (const Error& e) {
    return e.what();
  }
  return "no error";
}

/// The error text of reading T from the parsed value of `text`, or "no error".
template <class T>
std::string value_error(std::string_view text) {
  try {
    (void)from_value<T>(parse_value(text));
  } catch (const Error& e) {
    return e.what();
  }
  return "no error";
}

}  // namespace fernwick::serde::testing
