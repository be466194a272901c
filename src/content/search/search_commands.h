#pragma once

#include "command/command.h"

namespace fernwick::content::search {

/// search_modifications, download_modification and get_modification_categories.
command::CommandTable search_commands();

}  // namespace fernwick::content::search
