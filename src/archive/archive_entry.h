#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace fernwick::archive {

/// What kind of thing an entry stands for.
enum class EntryKind : std::uint8_t {
  File,
  Directory,
  Link,   ///< a symbolic or hard link: never extracted
  Other,  ///< devices, fifos, sockets: never extracted
};

/// One entry of an archive as its directory describes it.
struct ArchiveEntry {
  std::string name;  ///< as stored; may be hostile (absolute, "..", links), see entry_guard.h
  EntryKind kind = EntryKind::File;
  std::optional<std::uint64_t> size;  ///< uncompressed size as announced, when announced
};

}  // namespace fernwick::archive
