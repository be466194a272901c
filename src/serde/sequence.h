#pragma once

#include <string>
#include <string_view>

#include "serde/error.h"
#include "serde/reader.h"

namespace fernwick::serde::detail {

/// Runs `body` over the array at the cursor (which must be '['), one call per element with the
/// cursor at the element. A failure without a position raised inside gets the position where
/// the array reading stopped.
template <class Body>
void read_array(Reader& r, Body&& body) {
  r.enter();
  r.bump();
  try {
    bool first = true;
    while (r.next_element(first)) body();
  } catch (Unplaced& failure) {
    r.settle_array();
    r.fail_here(failure.message);
  }
  r.bump();
  r.leave();
}

/// Runs `body(key)` over the object at the cursor (which must be '{'), with the cursor after
/// the colon of each entry.
template <class Body>
void read_object(Reader& r, Body&& body) {
  r.enter();
  r.bump();
  try {
    bool first = true;
    std::string_view key;
    std::string owned;
    while (r.next_key(first, key)) {
      // A key with escapes lives in the reader's scratch buffer, which the value may reuse.
      if (!r.holds(key)) key = owned.assign(key);
      r.colon();
      body(key);
    }
  } catch (Unplaced& failure) {
    r.settle_object();
    r.fail_here(failure.message);
  }
  r.bump();
  r.leave();
}

/// Peeks the next value and fails unless it starts with `open`: "EOF while parsing a value" at
/// the end of the text, the type error naming `expected` otherwise.
inline void expect_open(Reader& r, char open, std::string_view expected) {
  const int c = r.peek_ws();
  if (c == open) return;
  if (c == Reader::kEof) r.fail_peek("EOF while parsing a value");
  r.invalid_type(expected);
}

}  // namespace fernwick::serde::detail
