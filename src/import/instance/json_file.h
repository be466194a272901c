#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "serde/json.h"
#include "serde/value.h"

namespace fernwick::import::instance {

/// The most an instance's own JSON file (profile.json, instance.json, mmc-pack.json, a patch, a
/// version file) may hold: parsed, a JSON file takes many times its size in memory.
inline constexpr std::uint64_t kJsonFileCap = std::uint64_t{4} << 20;
/// The most a launcher-wide file that grows with its content may hold: the CurseForge app's
/// minecraftinstance.json (about 5 KiB per mod) and the profiles files of the official launcher
/// and TLauncher.
inline constexpr std::uint64_t kLargeJsonFileCap = std::uint64_t{16} << 20;

/// The text of another launcher's JSON file with a leading UTF-8 byte-order mark dropped (some
/// editors on Windows write one); nothing when the file cannot be read or is not UTF-8. A file
/// larger than `cap` is not read at all: it is logged as a warning and counts as unreadable.
std::optional<std::string> read_json_text(const std::filesystem::path& path,
                                          std::uint64_t cap = kJsonFileCap);

/// The file read as one record of type T (unknown keys ignored, a key given twice, a value of
/// the wrong type or text after the value refused), or nothing; errors are dropped, so a file
/// that does not read counts as absent.
template <class T>
std::optional<T> read_json_file(const std::filesystem::path& path,
                                std::uint64_t cap = kJsonFileCap) {
  const auto text = read_json_text(path, cap);
  if (!text) return std::nullopt;
  try {
    return serde::from_json<T>(*text);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

/// The file read as a generic JSON value, or nothing.
std::optional<serde::Value> read_json_value(const std::filesystem::path& path,
                                            std::uint64_t cap = kJsonFileCap);

}  // namespace fernwick::import::instance
