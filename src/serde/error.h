#pragma once

#include <string>

#include "core/error.h"

namespace fernwick::serde {

/// A failure to read or write a record. The message is the complete text the caller hands on,
/// for example "missing field `id` at line 1 column 9" or "invalid type: null, expected u64".
class Error : public fernwick::Error {
 public:
  explicit Error(const std::string& message) : fernwick::Error(message) {}
};

namespace detail {

/// A failure raised while reading a buffered value inside a text read. It carries no position
/// yet; the enclosing object or array reader adds the position where it stopped.
struct Unplaced {
  std::string message;
};

}  // namespace detail
}  // namespace fernwick::serde
