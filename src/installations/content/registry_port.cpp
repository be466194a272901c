/*
 * Adapts the installation service to the store's InstallationsPort, so that the store side works
 * with ids, folders and counts instead of registry records. Calls go straight through to the
 * service; the adapter holds only a reference to it and no copy of the list.
 */
#include "installations/content/registry_port.h"

#include "installations/registry/installation_dirs.h"
#include "serde/json.h"

namespace fernwick::installations::content {
namespace {


class RegistryInstallations final : public store::InstallationsPort {
 public:
  explicit RegistryInstallations(registry::InstallationService& service) : service_(service) {}

  std::optional<std::vector<store::InstallationPlace>> list() const override {
    const auto config = service_.snapshot();
    // Without a config the answer is nothing rather than an empty vector, so a caller can tell an
    // unavailable list from one with no installations.
    if (!config) return std::nullopt;
    std::vector<store::InstallationPlace> places;
    for (const auto& installation : config->installations) {
      places.push_back({installation.id,
                        registry::installation_game_dir(installation, service_.context()),
                        installation.optifine.has_value()});
    }
    return places;
  }

  serde::RawJson apply_snapshot(const std::string& id, const store::Snapshot& snapshot) override {
    // The record takes the snapshot's fields as they were, its version type included.
    const auto updated = service_.modify(id, [&](registry::Installation& installation) {
      installation.version = snapshot.version;
      installation.version_type = snapshot.version_type;
      installation.modloader = snapshot.modloader;
      installation.linked_modpack = snapshot.linked_modpack;
      installation.mods_count = snapshot.mods_count;
    });
    return serde::RawJson{serde::to_json(updated)};
  }

  void set_content_count(const std::string& id, std::string_view key,
                         std::uint64_t count) override {
    service_.set_content_count(id, key, count);
  }

 private:
  // Not owned: the service has to outlive the shared pointer that registry_installations hands
  // out.
  registry::InstallationService& service_;
};

}  // namespace

std::shared_ptr<store::InstallationsPort> registry_installations(
    registry::InstallationService& service) {
  return std::make_shared<RegistryInstallations>(service);
}

}  // namespace fernwick::installations::content
