#pragma once

#include "command/command.h"

namespace fernwick::social::catalog {

/// The server catalogue: a page of servers, one server's details and its rules.
command::CommandTable catalog_commands();

}  // namespace fernwick::social::catalog
