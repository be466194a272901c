/*
 * Declares one reader per launcher, all behind the InstanceReader interface, so callers can treat
 * them alike. In each, candidate_roots goes from base folders to launcher roots, instances_dir
 * from a root to the folder holding its instances, is_instance_dir tests one folder, and
 * read_instance turns it into a record or nullopt.
 */
#pragma once

#include "import/installation/instance_reader.h"

namespace fernwick::import::readers {

/// The Modrinth app: profiles/<id>/profile.json, the profile folder being the game folder.
class ModrinthReader : public installation::InstanceReader {
 public:
  std::vector<std::filesystem::path> candidate_roots(
      const std::vector<std::filesystem::path>& base_dirs) const override;
  std::filesystem::path instances_dir(const std::filesystem::path& root) const override;
  bool is_instance_dir(const std::filesystem::path& folder) const override;
  std::optional<instance::ImportedInstance> read_instance(
      const std::filesystem::path& root, const std::filesystem::path& folder) const override;
};

/// ATLauncher: instances/<id>/instance.json.
class AtLauncherReader : public installation::InstanceReader {
 public:
  std::vector<std::filesystem::path> candidate_roots(
      const std::vector<std::filesystem::path>& base_dirs) const override;
  std::filesystem::path instances_dir(const std::filesystem::path& root) const override;
  // Presence of instance.json is not enough: a folder with mmc-pack.json beside it is turned down.
  bool is_instance_dir(const std::filesystem::path& folder) const override;
  std::optional<instance::ImportedInstance> read_instance(
      const std::filesystem::path& root, const std::filesystem::path& folder) const override;
};

/// GDLauncher (the older one): instances/<id>/config.json. The newer GDLauncher keeps its data in
/// "gdlauncher_carbon", which cannot be read: the kind is then reported unsupported.
class GdLauncherReader : public installation::InstanceReader {
 public:
  std::vector<std::filesystem::path> candidate_roots(
      const std::vector<std::filesystem::path>& base_dirs) const override;
  std::filesystem::path instances_dir(const std::filesystem::path& root) const override;
  // Parses config.json and wants a "loader" key in it, so this test costs a file read, unlike the
  // presence checks of the ATLauncher and CurseForge readers.
  bool is_instance_dir(const std::filesystem::path& folder) const override;
  std::optional<instance::ImportedInstance> read_instance(
      const std::filesystem::path& root, const std::filesystem::path& folder) const override;
  // Takes base folders instead of roots because candidate_roots does not list "gdlauncher_carbon";
  // a search through the roots would miss it.
  bool is_unsupported(const std::vector<std::filesystem::path>& base_dirs) const override;
};

/// The CurseForge app: Instances/<id>/minecraftinstance.json.
class CurseForgeReader : public installation::InstanceReader {
 public:
  std::vector<std::filesystem::path> candidate_roots(
      const std::vector<std::filesystem::path>& base_dirs) const override;
  // The folder is "Instances" with a capital, which matters on case-sensitive file systems.
  std::filesystem::path instances_dir(const std::filesystem::path& root) const override;
  bool is_instance_dir(const std::filesystem::path& folder) const override;
  std::optional<instance::ImportedInstance> read_instance(
      const std::filesystem::path& root, const std::filesystem::path& folder) const override;
};

}  // namespace fernwick::import::readers
