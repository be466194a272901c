#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace fernwick::installations::content {

/// Reads one named entry (exact, case-sensitive name) of an archive the caller keeps open: at
/// most `cap` bytes of its uncompressed data, or nothing when the entry is missing, cannot be
/// opened or fails to read. A cap of 0 only tells whether the entry opens (the empty text).
using EntryReader =
    std::function<std::optional<std::string>(std::string_view name, std::size_t cap)>;

/// The largest part of a text entry that is read.
inline constexpr std::size_t kTextEntryCap = 1024 * 1024;
/// The largest part of an icon entry that is read.
inline constexpr std::size_t kIconEntryCap = 5 * 1024 * 1024;

/// The entry as text: its first 1 MiB, which must be valid UTF-8; nothing otherwise.
std::optional<std::string> read_zip_entry_capped(const EntryReader& entries, std::string_view name);

/// Whether the entry exists and can be opened.
bool entry_opens(const EntryReader& entries, std::string_view name);

}  // namespace fernwick::installations::content
