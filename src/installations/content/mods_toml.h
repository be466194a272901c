#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "installations/content/archive_entries.h"

namespace fernwick::installations::content {

/// The first mod of a Forge-style mods.toml.
struct ModsTomlInfo {
  std::optional<std::string> name;
  std::optional<std::string> version;
  std::optional<std::string> description;
  std::optional<std::string> authors;
  std::optional<std::string> logo_file;

  bool operator==(const ModsTomlInfo&) const = default;
};

/// Reads the TOML entry `name` ("META-INF/mods.toml" or "META-INF/neoforge.mods.toml"): nothing
/// when it is missing, not TOML, or has no "mods" array with an element. A version the first
/// mod does not give usably comes from the Implementation-Version line of the jar manifest.
std::optional<ModsTomlInfo> read_mods_toml(const EntryReader& entries, std::string_view name);

/// The first usable Implementation-Version value of a jar manifest's text.
std::optional<std::string> manifest_implementation_version(std::string_view manifest);

}  // namespace fernwick::installations::content
