#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "installations/registry/installation_parts.h"

namespace fernwick::import::instance {

using LoaderKind = installations::registry::ModloaderType;

/// "forge", "neoforge", "fabric" or "quilt".
std::string_view loader_kind_name(LoaderKind kind);

/// The kind a launcher's loader name names: "forge", "neoforge", "fabric" or "fabric-loader",
/// "quilt" or "quilt-loader", any ASCII letter case, nothing trimmed.
std::optional<LoaderKind> loader_kind_from_name(std::string_view name);

/// The alias "latest-release" of a profile's version.
struct LatestRelease {
  bool operator==(const LatestRelease&) const = default;
};
/// The alias "latest-snapshot".
struct LatestSnapshot {
  bool operator==(const LatestSnapshot&) const = default;
};

/// A mod loader named in a version id, with its version when the id gives one.
struct NamedLoader {
  LoaderKind kind = LoaderKind::kForge;
  std::optional<std::string> version;

  bool operator==(const NamedLoader&) const = default;
};

/// What a combined version id names.
struct SpecificVersion {
  std::optional<std::string> game_version;
  std::optional<std::string> optifine;  ///< OptiFine's version, possibly empty
  std::optional<NamedLoader> loader;

  bool operator==(const SpecificVersion&) const = default;
};

using ParsedVersionId = std::variant<LatestRelease, LatestSnapshot, SpecificVersion>;

/// Reads a version id of another launcher ("1.20.1-forge-47.1.0", "fabric-loader-0.15.11-1.20.1",
/// "neoforge-20.4.80-beta", "OptiFine 1.20.1", "latest-release", ...). Never fails: an id that
/// matches no rule is a plain game version.
ParsedVersionId parse_loader_from_version_id(std::string_view id);

}  // namespace fernwick::import::instance
