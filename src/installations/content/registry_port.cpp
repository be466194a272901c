#include "installations/content/registry_port.h"

#include "installations/registry/installation_dirs.h"
#include "installations/registry/installation_error.h"
#include "serde/json.h"

namespace fernwick::installations::content {
namespace {

namespace store = ::fernwick::content::store;

class RegistryInstallations final : public store::InstallationsPort {
 public:
  explicit RegistryInstallations(registry::InstallationService& service) : service_(service) {}

  std::optional<std::vector<store::InstallationPlace>> list() const override {
    const auto config = service_.snapshot();
    if (!config) return std::nullopt;
    std::vector<store::InstallationPlace> places;
    for (const auto& installation : config->installations) {
      places.push_back({installation.id,
                        registry::installation_game_dir(installation, service_.context()),
                        installation.optifine.has_value()});
    }
    return places;
  }

  serde::Value apply_snapshot(const std::string& id, const store::Snapshot& snapshot) override {
    if (!service_.is_loaded()) {
      throw registry::InstallationError("Installations config not initialized");
    }
    auto installation = service_.find(id);
    if (!installation) throw registry::InstallationError("Installation not found");
    installation->version = snapshot.version;
    installation->version_type = snapshot.version_type;
    installation->modloader =
        snapshot.modloader
            ? std::optional(serde::from_value<registry::Modloader>(*snapshot.modloader))
            : std::nullopt;
    installation->linked_modpack =
        snapshot.linked_modpack
            ? std::optional(serde::from_value<registry::LinkedModpack>(*snapshot.linked_modpack))
            : std::nullopt;
    installation->mods_count = snapshot.mods_count;
    service_.update(*installation);
    const auto updated = service_.find(id);
    if (!updated) throw registry::InstallationError("Installation not found");
    return serde::to_value(*updated);
  }

  void set_content_count(const std::string& id, std::string_view key,
                         std::uint64_t count) override {
    service_.set_content_count(id, key, count);
  }

 private:
  registry::InstallationService& service_;
};

}  // namespace

std::shared_ptr<store::InstallationsPort> registry_installations(
    registry::InstallationService& service) {
  return std::make_shared<RegistryInstallations>(service);
}

}  // namespace fernwick::installations::content
