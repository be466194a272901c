#pragma once

#include <string>
#include <vector>

#include "serde/std_codecs.h"

namespace fernwick::serde {

/// A list of texts that also reads from a single text (as a one-element list). It is always
/// written as a list. Any other value fails with the expecting text "string or list of
/// strings".
struct StringOrList {
  std::vector<std::string> items;

  bool empty() const { return items.empty(); }
  bool operator==(const StringOrList&) const = default;
};

template <>
struct Codec<StringOrList> {
  static constexpr std::string_view kExpecting = "string or list of strings";
  using List = std::vector<std::string>;

  static void write(Writer& w, const StringOrList& v) { Codec<List>::write(w, v.items); }
  static void read(Reader& r, StringOrList& out) {
    const int c = r.peek_ws();
    if (c == '"') {
      out.items.assign(1, std::string(r.read_string()));
    } else if (c == '[') {
      Codec<List>::read(r, out.items);
    } else if (c == Reader::kEof) {
      r.fail_peek("EOF while parsing a value");
    } else {
      r.invalid_type(kExpecting);
    }
  }
  static void read(const Value& v, StringOrList& out) {
    if (v.is_string()) {
      out.items.assign(1, v.as_string());
    } else if (v.is_array()) {
      Codec<List>::read(v, out.items);
    } else {
      throw Error(msg::invalid_type(v.describe(), kExpecting));
    }
  }
};

}  // namespace fernwick::serde
