#pragma once

#include <utility>

#include "serde/codec.h"
#include "serde/value.h"

namespace fernwick::serde {

/// Any JSON, like Value, but its objects keep their keys in the order of the text they were
/// read from (a repeated key keeps its first place and its last value): what a service wrote,
/// passed on without reordering.
class OrderedValue : public Value {
 public:
  using Value::Value;
  OrderedValue(Value value) : Value(std::move(value)) {}  // NOLINT: a Value is one already
};

template <>
struct Codec<OrderedValue> {
  static void write(Writer& w, const OrderedValue& v) { detail::write_value(w, v); }
  static void read(Reader& r, OrderedValue& out);
  static void read(const Value& v, OrderedValue& out) { out = OrderedValue(v); }
};

}  // namespace fernwick::serde
