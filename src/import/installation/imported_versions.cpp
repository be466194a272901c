/*
 * Clears versions that break the version rule from an imported record and answers what was
 * cleared; a faulty game version stops the import with an exception.
 */
#include "import/installation/imported_versions.h"

#include <fmt/format.h>

#include "import/instance/import_error.h"
#include "util/file/version_id.h"

namespace fernwick::import::installation {

namespace registry = installations::registry;

std::vector<registry::BrokenValue> settle_versions(registry::Installation& record,
                                                   std::string_view instance_id) {
  // Checked before anything is changed, so a throw leaves the record as it came.
  if (auto why = util::file::version_id_fault(record.version)) {
    throw instance::ImportError(
        fmt::format("Not importing instance {}: the game {}", instance_id, *why));
  }
  std::vector<registry::BrokenValue> broken;
  // An absent version is no fault, and only the version is reset, so its loader or component
  // stays.
  const auto settle = [&broken](std::optional<std::string>& version, std::string field) {
    if (!version) return;
    auto why = util::file::version_id_fault(*version);
    if (!why) return;
    version.reset();
    broken.push_back({std::move(field), std::move(*why)});
  };
  if (record.modloader) settle(record.modloader->version, "modloader.version");
  for (registry::Component& component : record.components)
    settle(component.version, fmt::format("version of component {}", component.uid));
  return broken;
}

}  // namespace fernwick::import::installation
