#pragma once

#include <string_view>
#include <vector>

#include "import/instance/imported_instance.h"
#include "installations/registry/installation.h"

namespace fernwick::import::installation {

/// The metadata service of GT New Horizons components (an https origin without a path).
inline constexpr std::string_view kGtnhMetaBase = "https://meta.gtnewhorizons.com";

/// The installation record made of an imported instance: name, game version, loader (only the
/// four names "forge", "neoforge", "fabric", "quilt" in any case; an empty version is none),
/// icon (a File image of the data URL), Java path, arguments and memory, notes as description,
/// play time in milliseconds and the last launch; created now. The id is left to the service.
installations::registry::Installation instance_to_installation(
    const instance::ImportedInstance& instance);

/// The installation components of an instance's extra components, in order; GT New Horizons
/// components (uids beginning "me.marshgloam.", "com.gtnewhorizons.",
/// "com.github.GTNewHorizons.") get that service as their metadata address.
std::vector<installations::registry::Component> extra_components_to_components(
    const std::vector<instance::ImportedLoader>& components);

}  // namespace fernwick::import::installation
