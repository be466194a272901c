#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "serde/json.h"
#include "serde/value.h"

namespace fernwick::import::instance {

/// The text of another launcher's JSON file with a leading UTF-8 byte-order mark dropped (some
/// editors on Windows write one); nothing when the file cannot be read or is not UTF-8.
std::optional<std::string> read_json_text(const std::filesystem::path& path);

/// The file read as one record of type T (unknown keys ignored, a key given twice, a value of
/// the wrong type or text after the value refused), or nothing; errors are dropped, so a file
/// that does not read counts as absent.
template <class T>
std::optional<T> read_json_file(const std::filesystem::path& path) {
  const auto text = read_json_text(path);
  if (!text) return std::nullopt;
  try {
    return serde::from_json<T>(*text);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

/// The file read as a generic JSON value, or nothing.
std::optional<serde::Value> read_json_value(const std::filesystem::path& path);

}  // namespace fernwick::import::instance
