#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/set_once.h"
#include "installations/registry/installation.h"
#include "installations/registry/installation_configuration.h"
#include "installations/registry/installation_context.h"
#include "serde/record.h"

namespace fernwick::installations::registry {

/// The answer of a removal.
struct RemovedInstallation {
  bool files = false;  ///< True when the installation had its own game directory, left untouched.
  std::string game_directory;

  bool operator==(const RemovedInstallation&) const = default;
};

}  // namespace fernwick::installations::registry

template <>
struct fernwick::serde::Record<fernwick::installations::registry::RemovedInstallation> {
  using T = fernwick::installations::registry::RemovedInstallation;
  static constexpr std::string_view name = "RemovedInstallation";
  static constexpr auto fields =
      std::tuple{field("files", &T::files), field("game_directory", &T::game_directory)};
};

namespace fernwick::installations::registry {

/// The installations list, mirrored in installations.json, behind one lock held for whole
/// operations (file work and the save included). Until load() the list is not there: lookups
/// find nothing, changes fail or do nothing, and "Installations config not initialized" is
/// logged or answered. Callers get copies, never references into the list.
class InstallationService {
 public:
  explicit InstallationService(InstallationContext context);

  /// Publishes the loaded list; a second load is refused (false). `lacks_default`: the list
  /// should have been the default list, which could not be built without a game release.
  bool load(InstallationConfiguration config, bool lacks_default = false);
  /// Builds the default list that the load could not: when the list was loaded lacking it, a
  /// release is known now, and the list is still empty with nothing selected (the player's own
  /// installations made meanwhile stand), it becomes the default list, whose folder is prepared,
  /// and is saved; `installation:created` tells the page. Runs once at most.
  void build_missing_default();
  bool is_loaded() const;

  /// The default list: one installation for the latest release, selected. Builds nothing on
  /// disk; none while no release is known.
  std::optional<InstallationConfiguration> default_config() const;

  /// A copy of the installation with exactly that id.
  std::optional<Installation> find(std::string_view id) const;
  /// Copies of all installations in order, after counting the folders of those whose four
  /// counts are all 0 (saved when any was counted).
  std::vector<Installation> list();
  /// A copy of the whole list; none before load().
  std::optional<InstallationConfiguration> snapshot() const;
  /// The selected installation, else a fresh unstored one for the latest release. Throws
  /// InstallationError "Version repository not initialized" when no release is known.
  Installation current() const;
  /// Selects `id` and sends `installation:current`; an unchanged id does nothing. Throws
  /// "Installation not found" for an id the list does not hold.
  void set_current(const std::string& id);
  /// Exchanges two entries. Throws "Installation index {} is out of range" and changes nothing.
  void swap(std::uint64_t index1, std::uint64_t index2);
  /// Replaces the stored installation of the same id (its version type worked out afresh).
  /// Throws "Installation not found".
  void update(Installation installation);
  /// Moves a modpack installation to another pack version; the link's version fields change
  /// only when it has a link. Throws "Installation not found" or the save's text.
  Installation update_for_modpack(std::string_view id, const std::string& version,
                                  const std::string& version_id,
                                  const std::optional<std::string>& version_number,
                                  const std::optional<Modloader>& modloader);
  /// Changes the stored installation of that id with `change`, as it is (nothing worked out
  /// afresh), saves the list and answers a copy of the changed record. Throws "Installations
  /// config not initialized", "Installation not found" or the save's text (the change stays in
  /// memory).
  Installation modify(std::string_view id, const std::function<void(Installation&)>& change);
  /// Stores a scan's count under "mods", "resource_packs", "shader_packs" or "worlds" and saves.
  void set_content_count(std::string_view id, std::string_view key, std::uint64_t count);

  /// Stores a new installation at the end of the list with a fresh folder id, prepares its game
  /// directory and sends `installation:created`. Never fails: trouble is logged.
  Installation create(Installation installation);
  /// Copies an installation (worlds excepted) into a new one; `installation:created` is sent
  /// once the copy is complete, and a failed copy leaves nothing behind.
  Installation copy(std::string_view id, const std::optional<std::string>& name);
  /// A fresh hidden folder in the installations folder for the files of an installation still
  /// being made; one a killed launcher leaves behind is removed at the next start, never by the
  /// removal of leftovers of the run that made it.
  std::filesystem::path new_staging_folder() const;
  /// Stores a new installation whose game directory was filled beforehand in `staging` (from
  /// new_staging_folder()): under the lock the folder becomes the installation's own, with a
  /// fresh id that neither an installation nor a folder holds, and its new name is flushed to
  /// the disk before the record is saved; its standard folders are made and
  /// `installation:created` is sent. Throws InstallationError when the list is not loaded or the
  /// folder cannot be moved; `staging` is removed then.
  Installation adopt(Installation installation, const std::filesystem::path& staging);
  /// Removes an installation after deciding that it may go: a refusal or a failed deletion
  /// changes nothing. The selection moves to the first remaining installation when it named
  /// the removed one.
  RemovedInstallation remove(std::string_view id);

  const InstallationContext& context() const { return context_; }

 private:
  void save_locked() const;
  // The default game folder, which new installations launch in; a failure is logged.
  void prepare_default_game_dir() const;
  void emit(std::string_view event, const std::string& id) const;
  std::string take_id_locked(const Installation& installation, bool avoid_folders) const;
  Installation store_locked(Installation installation);
  // Moves a filled staging folder into place as the installation's folder; with `source_id`,
  // only while that installation is still listed.
  Installation adopt_locked_if(Installation installation, const std::filesystem::path& staging,
                               const std::optional<std::string>& source_id);

  InstallationContext context_;
  mutable std::mutex mutex_;
  std::optional<InstallationConfiguration> config_;
  bool lacks_default_ = false;
};

/// The launcher's installations, built once by the start-up wiring; its list is loaded later
/// by the start-up step.
inline constinit SetOnce<InstallationService> INSTALLATION_SERVICE{
    "Installations config not initialized", "INSTALLATION_SERVICE already initialized"};

}  // namespace fernwick::installations::registry
