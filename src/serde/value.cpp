/*
 * Implements the JSON value tree: building it, looking up and replacing entries, and moving it
 * from and to text. Reading and writing recurse into arrays and objects, passing the same reader
 * or writer down by reference. C++ numbers become text on construction, so writing a number is a
 * plain copy.
 */
#include "serde/value.h"

#include <algorithm>
#include <cmath>

#include "serde/error.h"
#include "serde/messages.h"
#include "serde/reader.h"
#include "serde/writer.h"

namespace fernwick::serde {

// The 128-bit types have their own constructors because std::to_string, which serves the other
// integers, has no overload for them.
Value::Value(uint128 number) {
  std::string text;
  append_uint128(text, number);
  data_ = NumberText{std::move(text)};
}

Value::Value(int128 number) {
  std::string text;
  append_int128(text, number);
  data_ = NumberText{std::move(text)};
}

Value::Value(double number) {
  if (!std::isfinite(number)) return;  // JSON has no form for it: null
  std::string text;
  append_double(text, number);
  data_ = NumberText{std::move(text)};
}

// The result points into the object's own storage, so adding entries later can leave it dangling.
const Value* Value::find(std::string_view key) const {
  if (!is_object()) return nullptr;
  const Object& members = as_object();
  // The last entry wins, also in objects that keep repeated keys.
  for (auto it = members.rbegin(); it != members.rend(); ++it) {
    if (it->key == key) return &it->value;
  }
  return nullptr;
}

// Works on null or an object; for other kinds as_object() throws std::bad_variant_access. A new
// key goes to the end, so a sorted object may lose its order, and the returned reference lasts
// only until the member vector reallocates.
Value& Value::set(std::string key, Value value) {
  if (is_null()) data_ = Object{};
  Object& members = as_object();
  for (Member& m : members) {
    if (m.key == key) {
      m.value = std::move(value);
      return m.value;
    }
  }
  members.push_back(Member{std::move(key), std::move(value)});
  return members.back().value;
}

std::string Value::describe() const {
  switch (kind()) {
    case Kind::Null: return "null";
    case Kind::Bool: return msg::kind_bool(as_bool());
    case Kind::Number: {
      const auto number = classify_number(number_text());
      return number ? msg::kind_number(*number) : "integer `" + number_text() + "`";
    }
    case Kind::String: return msg::kind_string(as_string());
    case Kind::Array: return "sequence";
    case Kind::Object: return "map";
  }
  return {};
}

// Compares the kind first, then the content. Numbers compare as text, so 1 and 1.0 differ, and
// objects are equal only with their entries in the same order.
bool Value::operator==(const Value& other) const { return data_ == other.data_; }

namespace detail {
namespace {

Value read_array(Reader& reader, bool sorted) {
  // The caller has only peeked at the opening bracket, so the first bump consumes it; the one
  // after the loop consumes the closing bracket.
  reader.enter();
  reader.bump();
  Value::Array items;
  bool first = true;
  while (reader.next_element(first)) items.push_back(read_value(reader, sorted));
  reader.bump();
  reader.leave();
  return Value(std::move(items));
}

Value read_object(Reader& reader, bool sorted) {
  reader.enter();
  reader.bump();
  Value::Object members;
  bool first = true;
  std::string_view key;
  while (reader.next_key(first, key)) {
    // Copied before the reader moves on to the value, because `key` is only a view.
    std::string owned(key);
    reader.colon();
    members.push_back(Value::Member{std::move(owned), read_value(reader, sorted)});
  }
  reader.bump();
  reader.leave();
  if (sorted) {
    // Stable, so that among equal keys the last one read stays last and wins.
    std::stable_sort(members.begin(), members.end(),
                     [](const auto& a, const auto& b) { return a.key < b.key; });
    // Running backwards makes std::unique keep the last of equal keys. For a=1, a=2, b=3 it keeps
    // b=3 and a=2 packed at the back, and the erase then drops the one leftover slot at the front.
    auto last = std::unique(members.rbegin(), members.rend(),
                            [](const auto& a, const auto& b) { return a.key == b.key; });
    members.erase(members.begin(), last.base());
  }
  return Value(std::move(members));
}

}  // namespace

Value read_value(Reader& reader, bool sorted) {
  const int c = reader.peek_ws();
  switch (c) {
    // Relies on fail_peek not returning; otherwise control would fall into the null case.
    case Reader::kEof: reader.fail_peek("EOF while parsing a value");
    case 'n':
      reader.bump();
      reader.read_ident("ull");
      return Value();
    case 't':
      reader.bump();
      reader.read_ident("rue");
      return Value(true);
    case 'f':
      reader.bump();
      reader.read_ident("alse");
      return Value(false);
    case '"': return Value(std::string(reader.read_string()));
    case '[': return read_array(reader, sorted);
    case '{': return read_object(reader, sorted);
    default: break;
  }
  if (is_number_start(c)) {
    // classify_number serves only as a range test here: its result is dropped and the scanned
    // characters are stored, so 1.50 stays 1.50.
    const std::string_view text = reader.scan_number();
    if (!classify_number(text)) reader.fail_here("number out of range");
    return Value(Value::NumberText{std::string(text)});
  }
  reader.fail_peek("expected value");
}

// Entries go out in stored order, repeated keys included. Number text is written without escaping
// or checking, so it must already be valid JSON.
void write_value(Writer& writer, const Value& value) {
  switch (value.kind()) {
    case Value::Kind::Null: writer.null(); return;
    case Value::Kind::Bool: writer.boolean(value.as_bool()); return;
    case Value::Kind::Number: writer.raw(value.number_text()); return;
    case Value::Kind::String: writer.string(value.as_string()); return;
    case Value::Kind::Array: {
      writer.put('[');
      bool first = true;
      for (const Value& item : value.as_array()) {
        if (!first) writer.put(',');
        first = false;
        write_value(writer, item);
      }
      writer.put(']');
      return;
    }
    case Value::Kind::Object: {
      writer.put('{');
      bool first = true;
      for (const auto& member : value.as_object()) {
        if (!first) writer.put(',');
        first = false;
        writer.string(member.key);
        writer.put(':');
        write_value(writer, member.value);
      }
      writer.put('}');
      return;
    }
  }
}

}  // namespace detail
}  // namespace fernwick::serde
