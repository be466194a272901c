#pragma once

#include "import/installation/instance_reader.h"
#include "import/legacy/game_dir_settings.h"

namespace fernwick::import::legacy {

/// The legacy launcher: one game folder ("game" in its launcher folder, or where its settings
/// say) whose versions/<id>/<id>.json are the instances; mods may come from its library tree.
class LegacyLauncherReader : public installation::InstanceReader {
 public:
  std::vector<std::filesystem::path> candidate_roots(
      const std::vector<std::filesystem::path>& base_dirs) const override;
  std::filesystem::path instances_dir(const std::filesystem::path& root) const override;
  bool is_instance_dir(const std::filesystem::path& folder) const override;
  bool looks_like_root(const std::filesystem::path& folder) const override;
  std::optional<std::filesystem::path> root_hint(
      const std::filesystem::path& folder) const override;
  std::optional<instance::ImportedInstance> read_instance(
      const std::filesystem::path& root, const std::filesystem::path& folder) const override;
  std::vector<std::optional<instance::ImportedInstance>> read_instances(
      const std::filesystem::path& root,
      const std::vector<std::filesystem::path>& folders) const override;
};

/// One version folder read with a known separation; nothing when it is no usable version.
std::optional<instance::ImportedInstance> read_legacy_version(const std::filesystem::path& root,
                                                              const std::filesystem::path& folder,
                                                              GameDirSeparation separation);

}  // namespace fernwick::import::legacy
