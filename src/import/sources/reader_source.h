#pragma once

#include "import/installation/instance_reader.h"
#include "import/sources/launcher_source.h"

namespace fernwick::import::sources {

/// The source of a folder-based launcher, over its instance reader.
class ReaderSource : public LauncherSource {
 public:
  explicit ReaderSource(const installation::InstanceReader& reader) : reader_(reader) {}

  std::vector<std::filesystem::path> candidate_roots(
      const std::vector<std::filesystem::path>& base_dirs) const override;
  bool looks_like_root(const std::filesystem::path& folder) const override;
  /// The folder itself, its parent when it is the instances folder, the parent of that when it
  /// is one instance folder; or the root the format's own settings name.
  std::optional<std::filesystem::path> resolve_root(
      const std::filesystem::path& folder) const override;
  std::vector<instance::ImportableInstance> scan_instances(
      const std::filesystem::path& root) const override;
  /// Lists folders only: no instance is read.
  std::uint32_t count_instances(const std::filesystem::path& root) const override;
  /// The id must be one plain folder name ("Invalid instance id: {}").
  installation::ImportedInstallation import_by_id(
      const std::filesystem::path& root, std::string_view id,
      const installation::ImportContext& context) const override;
  bool is_unsupported(const std::vector<std::filesystem::path>& base_dirs) const override;

 private:
  const installation::InstanceReader& reader_;
};

/// The instance folders of a root, in listing order.
std::vector<std::filesystem::path> list_instance_dirs(const installation::InstanceReader& reader,
                                                      const std::filesystem::path& root);

/// Reads one instance folder and makes an installation of it; throws ImportError
/// ("Failed to parse instance: {}", or the installation's failure).
installation::ImportedInstallation import_instance(const installation::InstanceReader& reader,
                                                   const std::filesystem::path& root,
                                                   const std::filesystem::path& folder,
                                                   const installation::ImportContext& context,
                                                   bool move_files);

}  // namespace fernwick::import::sources
