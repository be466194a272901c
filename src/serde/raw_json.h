#pragma once

#include <filesystem>
#include <string>

#include "serde/codec.h"

namespace fernwick::serde {

/// A JSON value kept as the exact text it was read from (checked to be well-formed) and
/// written back byte for byte. An empty text is written as null.
struct RawJson {
  std::string text;
  bool operator==(const RawJson&) const = default;
};

template <>
struct Codec<RawJson> {
  static void write(Writer& w, const RawJson& v);
  static void read(Reader& r, RawJson& out);
  static void read(const Value& v, RawJson& out);
};

/// Paths are JSON strings. A path that is not valid UTF-8 cannot be written: the write fails
/// with "path contains invalid UTF-8 characters".
template <>
struct Codec<std::filesystem::path> {
  static void write(Writer& w, const std::filesystem::path& v);
  static void read(Reader& r, std::filesystem::path& out);
  static void read(const Value& v, std::filesystem::path& out);
};

}  // namespace fernwick::serde
