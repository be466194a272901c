#pragma once

#include <string_view>
#include <vector>

#include "installations/registry/installation.h"
#include "installations/registry/record_rules.h"

namespace fernwick::import::installation {

/// Holds the versions of a record made from another launcher's instance `instance_id` to the
/// rule of a version (util/file/version_id.h): the launch makes folders and service addresses
/// of them. A loader's or a component's version that breaks it is left out (the loader or the
/// component stays, as one without a version) and answered, as "modloader.version" or "version
/// of component {uid}"; a game version that breaks it leaves no installation to make and
/// throws ImportError "Not importing instance {id}: the game {why}".
std::vector<installations::registry::BrokenValue> settle_versions(
    installations::registry::Installation& record, std::string_view instance_id);

}  // namespace fernwick::import::installation
