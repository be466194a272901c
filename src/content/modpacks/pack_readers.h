#pragma once

#include <cstdint>
#include <filesystem>

#include "content/modpacks/pack_records.h"

namespace fernwick::content::modpacks {

/// The most bytes an index or manifest may inflate to; a larger one is refused unread.
inline constexpr std::uint64_t kMaxPackRecordSize = std::uint64_t{32} << 20;

/// `modrinth.index.json` at the root of an .mrpack archive. Blocking. Throws ModpackError:
/// "Failed to read mrpack: {}", "modrinth.index.json not found in mrpack", the entry's read
/// error (an entry over kMaxPackRecordSize included), "Failed to parse modrinth.index.json: {}".
MrpackIndex read_mrpack_index(const std::filesystem::path& archive);

/// `manifest.json` at the root of a CurseForge pack archive, with the texts "Failed to read
/// modpack archive: {}", "manifest.json not found in modpack archive", the read error and
/// "Failed to parse manifest.json: {}". Blocking. Throws ModpackError.
CfManifest read_cf_manifest(const std::filesystem::path& archive);

}  // namespace fernwick::content::modpacks
