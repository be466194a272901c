#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string_view>

namespace fernwick::archive {

/// Why an entry was not extracted.
enum class Refusal : std::uint8_t {
  EmptyName,        ///< no usable name component
  NulInName,        ///< the name holds a NUL character
  AbsolutePath,     ///< "/x", "\x", "C:x"
  ParentComponent,  ///< a ".." component
  Link,             ///< a symbolic or hard link entry
  NotAFile,         ///< a device, fifo or socket entry
  EscapesTarget,    ///< a folder on the way is a link leading out of the target
  OverLimit,        ///< more data than the size cap allows
};

/// The text of a refusal, for reports and logs ("absolute path", "link entry", ...).
std::string_view refusal_text(Refusal refusal);

/// The entry name as a relative path that stays inside any folder it is joined to: "/" and "\"
/// both separate components, empty and "." components are dropped; names that are absolute,
/// hold ".." or NUL, or have nothing left are refused. Pure: looks at no disk.
std::expected<std::filesystem::path, Refusal> checked_entry_path(std::string_view name);

/// Whether some folder between `root` and `relative`'s parent already exists as a symbolic link
/// (writing through it could leave the root). Only the path below `root` is inspected.
bool passes_through_link(const std::filesystem::path& root, const std::filesystem::path& relative);

}  // namespace fernwick::archive
