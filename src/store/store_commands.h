#pragma once

#include "command/command.h"

namespace fernwick::store {

/// The snapshot, pending-rollback and content-store commands of the page.
command::CommandTable store_commands();

}  // namespace fernwick::store
