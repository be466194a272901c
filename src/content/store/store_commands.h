#pragma once

#include "command/command.h"

namespace fernwick::content::store {

/// The snapshot, pending-rollback and content-store commands of the page.
command::CommandTable store_commands();

}  // namespace fernwick::content::store
