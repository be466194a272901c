#pragma once

#include <memory>

#include "store/installations_port.h"
#include "installations/registry/installation_service.h"

namespace fernwick::installations::content {

/// The installations list as the content store, the snapshots and the content folders see it.
std::shared_ptr<::fernwick::store::InstallationsPort> registry_installations(
    registry::InstallationService& service);

}  // namespace fernwick::installations::content
