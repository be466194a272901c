#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "net/http/sha1.h"

namespace fernwick::store {

/// Milliseconds since the Unix epoch now; 0 when the clock reads earlier.
std::uint64_t unix_time_ms();

/// The file's last-modification time in whole milliseconds since the Unix epoch; 0 when it
/// cannot be read or lies before the epoch.
std::uint64_t modified_ms(const std::filesystem::path& path);
std::uint64_t modified_ms(const std::filesystem::file_time_type& time);

using net::http::sha1_of_file;

/// The folder's path as text (invalid parts as U+FFFD), backslashes as "/", then ":".
std::string content_folder_key(const std::filesystem::path& folder);

/// The path as UTF-8 text, with bytes that are not valid UTF-8 replaced by U+FFFD.
std::string lossy_text(const std::filesystem::path& path);

/// Copies `text` with every `from` replaced by `to`.
std::string replace_ascii_char(std::string text, char from, char to);

}  // namespace fernwick::store

namespace fernwick::store {

/// Whether `text` is 40 lower-case hexadecimal digits, the only form a blob name takes.
bool is_sha1_text(std::string_view text);

/// Whether `path` is a relative path of plain names only (no root, no "." or "..", no empty
/// component), so joining it to a folder stays inside that folder.
bool is_plain_relative_path(std::string_view path);

/// Whether `name` is one plain folder name: not empty, ".", "..", without "/", "\" or NUL and
/// without a drive prefix.
bool is_plain_name(std::string_view name);

}  // namespace fernwick::store
