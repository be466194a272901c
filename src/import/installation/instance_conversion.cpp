/*
 * Maps what a reader found in an instance to the registry's own types, one function for the record
 * and one for its extra components. Both work on values alone and touch no files. Versions are
 * taken over unchecked; settle_versions judges them later, before the installation is stored.
 */
#include "import/installation/instance_conversion.h"

#include <limits>

#include "import/instance/loader_id.h"
#include "installations/registry/installation_dirs.h"
#include "util/text/utf8.h"

namespace fernwick::import::installation {

namespace registry = installations::registry;

registry::Installation instance_to_installation(const instance::ImportedInstance& imported) {
  const instance::ImportableInstance& listed = imported.listed;
  registry::Installation record;
  record.name = listed.name;
  record.version = listed.minecraft_version;
  if (listed.icon_path) {
    record.icon = registry::Image{.value = *listed.icon_path, .type = registry::ImageKind::kFile};
  }
  if (listed.modloader) {
    // Only the four canonical names: "fabric-loader" names no loader here.
    const std::string type = util::text::ascii_lower(listed.modloader->loader_type);
    // The kind's name must equal the lowered text, so "Fabric" becomes "fabric" and is kept, while
    // an alias or unknown name leaves the record without a loader.
    const auto kind = instance::loader_kind_from_name(type);
    if (kind && instance::loader_kind_name(*kind) == type) {
      registry::Modloader loader{.type = *kind};
      if (!listed.modloader->version.empty()) loader.version = listed.modloader->version;
      record.modloader = std::move(loader);
    }
  }
  record.java_settings.java_path = listed.java_path;
  record.java_settings.java_args = listed.java_args;
  record.java_settings.xms = listed.max_memory;
  record.other_settings.description = listed.notes;
  // Seconds become milliseconds, so 90 gives 90000. Widening to 128 bits comes before the
  // multiplication, as a large 64-bit count times 1000 could wrap.
  record.played_time = serde::uint128(listed.total_played_time) * 1000;
  record.create_time = registry::now_millis();
  record.last_launch_time = listed.last_launch_time;
  return record;
}

std::vector<registry::Component> extra_components_to_components(
    const std::vector<instance::ImportedLoader>& components) {
  std::vector<registry::Component> out;
  for (const instance::ImportedLoader& component : components) {
    registry::Component converted{.uid = component.loader_type};
    if (!component.version.empty()) converted.version = component.version;
    // The first matching prefix sets the address and ends the search; a uid matching none keeps
    // the component's default meta_url.
    for (const std::string_view prefix :
         {"me.marshgloam.", "com.gtnewhorizons.", "com.github.GTNewHorizons."}) {
      if (component.loader_type.starts_with(prefix)) {
        converted.meta_url = std::string(kGtnhMetaBase);
        break;
      }
    }
    out.push_back(std::move(converted));
  }
  return out;
}

}  // namespace fernwick::import::installation
