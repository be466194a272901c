#pragma once

#include <string>
#include <string_view>

#include "serde/json.h"

namespace fernwick::serde {

/// Lays compact JSON out with two spaces per level: one member or element per line, ": " after
/// each key; empty objects and arrays stay "{}" and "[]".
std::string indent_json(std::string_view compact);

/// The JSON form of `value` indented by two spaces per level.
template <Serializable T>
std::string to_json_pretty(const T& value) {
  return indent_json(to_json(value));
}

}  // namespace fernwick::serde
