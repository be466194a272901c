#pragma once

#include <optional>
#include <string>
#include <vector>

#include "installations/content/archive_entries.h"

namespace fernwick::installations::content {

/// What a mod jar tells of itself.
struct ModMetadata {
  std::string name;     ///< empty when unknown
  std::string version;  ///< empty when unknown
  std::optional<std::string> description;
  std::optional<std::string> authors;  ///< several joined with ", "
  std::optional<std::string> icon;     ///< path of the icon inside the jar
  bool is_optifine = false;

  bool operator==(const ModMetadata&) const = default;
};

/// Reads the metadata of an open mod jar: the OptiFine marker classes, then the first usable of
/// fabric.mod.json, quilt.mod.json, META-INF/mods.toml, META-INF/neoforge.mods.toml and
/// mcmod.info (no values merged from two sources).
ModMetadata read_mod_metadata(const EntryReader& entries);

/// The mod loaders whose metadata file the jar carries, in this order: "Fabric"
/// (fabric.mod.json), "Quilt" (quilt.mod.json), "Forge" (META-INF/mods.toml or mcmod.info),
/// "NeoForge" (META-INF/neoforge.mods.toml); empty when it carries none.
std::vector<std::string> mod_loaders_of(const EntryReader& entries);

/// The single-source readers, for callers that hold one metadata text: nothing when the text
/// is not usable as that kind of file.
std::optional<ModMetadata> fabric_metadata(std::string_view text);
std::optional<ModMetadata> quilt_metadata(std::string_view text);
std::optional<ModMetadata> mcmod_info_metadata(std::string_view text);

}  // namespace fernwick::installations::content
