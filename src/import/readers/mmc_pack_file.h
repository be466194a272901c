#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace fernwick::import::readers {

/// A component of mmc-pack.json with the version Prism runs it at: its `cachedVersion`, or,
/// where that is absent (or null), its `version` when that is text, else empty. Prism runs
/// `version` and keeps in `cachedVersion` what it last resolved; its own pack imports write a
/// new component with `version` alone until it is resolved.
struct PackComponent {
  std::string uid;
  std::string version;
};

/// The components of the mmc-pack.json at `file`, in pack order, or nothing when the file does
/// not read as an `MmcPack`: a key of the record repeated in one object, or a `cachedVersion`
/// that is not text, makes it unreadable. A `version` that is not text is passed over and
/// never makes the file unreadable.
std::optional<std::vector<PackComponent>> read_mmc_pack(const std::filesystem::path& file);

}  // namespace fernwick::import::readers
