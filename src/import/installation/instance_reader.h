#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "import/instance/imported_instance.h"
#include "installations/registry/installation.h"

namespace fernwick::import::installation {

/// Where an import puts the installation's files before the installation is stored.
struct ImportTarget {
  std::filesystem::path game_dir;    ///< the new installation's game folder (being filled)
  std::filesystem::path launch_dir;  ///< the launch folder it will use (libraries, versions)
  /// Files and folders the last step made outside the game folder (libraries in the shared
  /// launch folder), in the order made: removed again, latest first, when the import fails
  /// after all.
  std::vector<std::filesystem::path>* made_outside = nullptr;
  /// The other launcher's own folders: a symbolic link met in the instance's files is followed
  /// only into these (or into the instance folder).
  std::vector<std::filesystem::path> links_within = {};
};

/// One instance format of another launcher: where its roots lie, what marks an instance folder,
/// how one is read and what the installation made from it receives. Readers hold no mutable
/// state; any number of calls may run at once.
class InstanceReader {
 public:
  virtual ~InstanceReader() = default;

  /// The folders where the format's roots may lie, in search order.
  virtual std::vector<std::filesystem::path> candidate_roots(
      const std::vector<std::filesystem::path>& base_dirs) const = 0;
  /// The folder of a root that holds one folder per instance.
  virtual std::filesystem::path instances_dir(const std::filesystem::path& root) const = 0;
  /// The format's marker test of one instance folder.
  virtual bool is_instance_dir(const std::filesystem::path& folder) const = 0;
  /// Whether `folder` is a root of the format; by default: its instances folder is a folder.
  virtual bool looks_like_root(const std::filesystem::path& folder) const;
  /// A root that the format's own configuration names for a folder the player picked.
  virtual std::optional<std::filesystem::path> root_hint(const std::filesystem::path& folder) const;
  /// The instance in `folder`, or nothing when it cannot be read as one.
  virtual std::optional<instance::ImportedInstance> read_instance(
      const std::filesystem::path& root, const std::filesystem::path& folder) const = 0;
  /// One result per folder, in order.
  virtual std::vector<std::optional<instance::ImportedInstance>> read_instances(
      const std::filesystem::path& root, const std::vector<std::filesystem::path>& folders) const;
  /// The record of the installation to create.
  virtual installations::registry::Installation to_installation(
      const instance::ImportedInstance& instance) const;
  /// A last step once the game files are in the target and before the installation is stored.
  virtual void after_import(const installations::registry::Installation& installation,
                            const std::filesystem::path& instance_folder,
                            const ImportTarget& target) const;
  /// Whether an installation of this launcher exists that the import cannot read.
  virtual bool is_unsupported(const std::vector<std::filesystem::path>& base_dirs) const;

  /// Icons named by the instance's files are then taken only from inside the instance folder
  /// (an instance unpacked from an archive must not reach the player's other files).
  void confine_icons() { icons_confined_ = true; }

 protected:
  bool icons_confined() const { return icons_confined_; }

 private:
  bool icons_confined_ = false;
};

/// Every name below every base folder, base folders first: the roots of most formats.
std::vector<std::filesystem::path> names_below(const std::vector<std::filesystem::path>& base_dirs,
                                               std::initializer_list<std::string_view> names);

}  // namespace fernwick::import::installation
