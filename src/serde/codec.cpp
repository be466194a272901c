/*
 * Words the failure for number text that an integer type refused.
 */
#include "serde/codec.h"

namespace fernwick::serde::detail {

std::string integer_error(std::string_view text, std::string_view name) {
  const auto number = classify_number(text);
  if (!number) return "number out of range";
  if (number->kind == Number::Kind::Float)
    return msg::invalid_type(msg::kind_float(number->f), name);
  // A whole number lands here when only the target is too narrow, as 300 is for u8.
  return msg::invalid_value(msg::kind_number(*number), name);
}

}  // namespace fernwick::serde::detail
