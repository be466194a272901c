#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/snapshot_records.h"
#include "serde/raw_json.h"

namespace fernwick::store {

/// One installation as the store, the snapshots and the content folders see it.
struct InstallationPlace {
  std::string id;
  std::filesystem::path game_dir;
  bool has_optifine = false;  ///< an OptiFine choice is set
};

/// What the content areas need of the installations list; the installations area provides it
/// (connected at start-up), tests give their own.
class InstallationsPort {
 public:
  virtual ~InstallationsPort() = default;
  /// Every installation in list order; nothing while the list is not loaded.
  virtual std::optional<std::vector<InstallationPlace>> list() const = 0;
  /// Writes the snapshot's version, version type, mod loader, linked modpack and mods count into
  /// the installation's record as they stand and saves the list; answers the updated record as
  /// its JSON (keys in the record's order). Throws Error ("Installations config not
  /// initialized", "Installation not found", the save's error).
  virtual serde::RawJson apply_snapshot(const std::string& installation_id,
                                        const Snapshot& snapshot) = 0;
  /// Keeps the number of listed files of one kind ("mods", "resource_packs", "shader_packs").
  virtual void set_content_count(const std::string& installation_id, std::string_view key,
                                 std::uint64_t count) = 0;

  /// The installation with that id.
  std::optional<InstallationPlace> find(std::string_view installation_id) const;
};

/// Connects the installations list (start-up); until then no installation is known.
void set_installations_port(std::shared_ptr<InstallationsPort> port);
std::shared_ptr<InstallationsPort> installations_port();

}  // namespace fernwick::store
