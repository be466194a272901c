#pragma once

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "serde/number.h"

namespace fernwick::serde {

class Reader;
class Writer;

/// A parsed JSON value. Numbers keep their text exactly as read, so integers of any width
/// (128-bit ones included) and decimals pass through unchanged. An object parsed from text
/// keeps its keys in ascending byte order, one entry per key: a repeated key keeps the last
/// value. Objects built by hand keep the order in which entries were added.
class Value {
 public:
  struct Member;
  using Array = std::vector<Value>;
  using Object = std::vector<Member>;
  /// Text of a JSON number as it appeared in the input.
  struct NumberText {
    std::string text;
    bool operator==(const NumberText&) const = default;
  };
  enum class Kind { Null, Bool, Number, String, Array, Object };

  Value();
  Value(std::nullptr_t);
  Value(bool b);
  Value(std::string s);
  Value(std::string_view s);
  Value(const char* s);
  Value(Array a);
  Value(Object o);
  Value(NumberText n);
  template <std::integral I>
  requires(!std::same_as<I, bool>) Value(I number);
  Value(uint128 number);
  Value(int128 number);
  Value(double number);

  Kind kind() const { return static_cast<Kind>(data_.index()); }
  bool is_null() const { return kind() == Kind::Null; }
  bool is_bool() const { return kind() == Kind::Bool; }
  bool is_number() const { return kind() == Kind::Number; }
  bool is_string() const { return kind() == Kind::String; }
  bool is_array() const { return kind() == Kind::Array; }
  bool is_object() const { return kind() == Kind::Object; }

  /// Accessors; each requires the matching kind.
  bool as_bool() const { return std::get<bool>(data_); }
  const std::string& number_text() const { return std::get<NumberText>(data_).text; }
  const std::string& as_string() const { return std::get<std::string>(data_); }
  const Array& as_array() const { return std::get<Array>(data_); }
  Array& as_array() { return std::get<Array>(data_); }
  const Object& as_object() const;
  Object& as_object();

  /// The value under `key` of an object, or nullptr (also when this is not an object).
  const Value* find(std::string_view key) const;
  /// Sets `key` of an object (replacing an existing entry), turning null into an empty object.
  Value& set(std::string key, Value value);

  /// The kind text of the type errors: "null", "boolean `true`", "integer `5`",
  /// "floating point `1.5`", "string \"a\"", "sequence", "map".
  std::string describe() const;

  bool operator==(const Value& other) const;

 private:
  template <std::integral I>
  static NumberText integer_text(I number) {
    return NumberText{std::to_string(number)};
  }
  std::variant<std::monostate, bool, NumberText, std::string, Array, Object> data_;
};

struct Value::Member {
  std::string key;
  Value value;
  bool operator==(const Member&) const = default;
};

// Defined here, where Member is complete: constructing the variant needs every alternative.
inline Value::Value() = default;
inline Value::Value(std::nullptr_t) {}
inline Value::Value(bool b) : data_(b) {}
inline Value::Value(std::string s) : data_(std::move(s)) {}
inline Value::Value(std::string_view s) : data_(std::string(s)) {}
inline Value::Value(const char* s) : data_(std::string(s)) {}
inline Value::Value(Array a) : data_(std::move(a)) {}
inline Value::Value(Object o) : data_(std::move(o)) {}
inline Value::Value(NumberText n) : data_(std::move(n)) {}
template <std::integral I>
requires(!std::same_as<I, bool>) Value::Value(I number) : data_(integer_text(number)) {}
inline const Value::Object& Value::as_object() const { return std::get<Object>(data_); }
inline Value::Object& Value::as_object() { return std::get<Object>(data_); }

namespace detail {
/// Reads one value of any kind at the reader's cursor. `sorted` gives objects one entry per key
/// in ascending byte order (last value wins); otherwise entries stay in text order, repeats
/// included, as the tagged readers need.
Value read_value(Reader& reader, bool sorted);
void write_value(Writer& writer, const Value& value);
}  // namespace detail

}  // namespace fernwick::serde
