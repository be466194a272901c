#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "serde/number.h"

namespace fernwick::serde::msg {

/// The kind texts of the type errors.
std::string kind_string(std::string_view text);  // string "…" (quoted, control characters escaped)
std::string kind_unsigned(uint64_t value);       // integer `5`
std::string kind_signed(int64_t value);          // integer `-5`
std::string kind_float(double value);            // floating point `1.5`
std::string kind_number(const Number& number);
inline std::string kind_bool(bool value) { return value ? "boolean `true`" : "boolean `false`"; }

std::string invalid_type(std::string_view kind, std::string_view expected);
std::string invalid_value(std::string_view kind, std::string_view expected);
std::string invalid_length(size_t length, std::string_view expected);
std::string missing_field(std::string_view key);
std::string duplicate_field(std::string_view key);
/// "unknown variant `{}`, expected {}" naming the accepted texts in their order.
std::string unknown_variant(std::string_view text, std::span<const std::string_view> accepted);
/// "`a`", "`a` or `b`", "one of `a`, `b`, `c`".
std::string one_of(std::span<const std::string_view> names);

/// Expecting text of a record's array form: "struct X with N elements" ("element" for one).
std::string struct_with_elements(std::string_view name, size_t count);

}  // namespace fernwick::serde::msg
