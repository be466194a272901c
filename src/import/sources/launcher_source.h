#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "import/installation/import_context.h"
#include "import/installation/installation_from_instance.h"
#include "import/instance/imported_instance.h"

namespace fernwick::import::sources {

/// What the import commands ask of one launcher kind. Sources hold no mutable state.
class LauncherSource {
 public:
  virtual ~LauncherSource() = default;

  virtual std::vector<std::filesystem::path> candidate_roots(
      const std::vector<std::filesystem::path>& base_dirs) const = 0;
  virtual bool looks_like_root(const std::filesystem::path& folder) const = 0;
  /// The launcher root a folder the player picked stands for.
  virtual std::optional<std::filesystem::path> resolve_root(
      const std::filesystem::path& folder) const = 0;
  /// The instances, sorted by name (bytes; equal names keep their order).
  virtual std::vector<instance::ImportableInstance> scan_instances(
      const std::filesystem::path& root) const = 0;
  virtual std::uint32_t count_instances(const std::filesystem::path& root) const;
  /// Imports one instance; throws ImportError with the page's text.
  virtual installation::ImportedInstallation import_by_id(
      const std::filesystem::path& root, std::string_view id,
      const installation::ImportContext& context) const = 0;
  virtual bool is_unsupported(const std::vector<std::filesystem::path>& base_dirs) const;
};

/// Sorts by name, byte order, stable.
void sort_by_name(std::vector<instance::ImportableInstance>& instances);

}  // namespace fernwick::import::sources
