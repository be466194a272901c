#pragma once

#include <array>
#include <string_view>

#include "import/installation/instance_reader.h"

namespace fernwick::import::readers {

/// Prism Launcher, MultiMC and PolyMC: instance.cfg, mmc-pack.json, patches/<uid>.json, local
/// libraries and the game files in ".minecraft" or "minecraft". The kinds differ only in the
/// names of their root folders.
class MmcReader : public installation::InstanceReader {
 public:
  explicit MmcReader(std::array<std::string_view, 3> root_names) : root_names_(root_names) {}

  std::vector<std::filesystem::path> candidate_roots(
      const std::vector<std::filesystem::path>& base_dirs) const override;
  std::filesystem::path instances_dir(const std::filesystem::path& root) const override;
  bool is_instance_dir(const std::filesystem::path& folder) const override;
  std::optional<instance::ImportedInstance> read_instance(
      const std::filesystem::path& root, const std::filesystem::path& folder) const override;
  installations::registry::Installation to_installation(
      const instance::ImportedInstance& instance) const override;
  /// Writes each component's manifest from the instance's patch file into the installation's
  /// own folder and copies the local libraries the patch names into the launch folder.
  void after_import(const installations::registry::Installation& installation,
                    const std::filesystem::path& instance_folder,
                    const installation::ImportTarget& target) const override;

 private:
  std::array<std::string_view, 3> root_names_;
};

inline constexpr std::array<std::string_view, 3> kPrismRoots = {
    "PrismLauncher", "prismlauncher", "org.prismlauncher.PrismLauncher/data/PrismLauncher"};
inline constexpr std::array<std::string_view, 3> kMultiMcRoots = {
    "MultiMC", "multimc", "org.multimc.MultiMC/data/multimc"};
inline constexpr std::array<std::string_view, 3> kPolyMcRoots = {"PolyMC", "polymc",
                                                                 "org.polymc.PolyMC/data/PolyMC"};

}  // namespace fernwick::import::readers
