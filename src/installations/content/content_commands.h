#pragma once

#include "command/command.h"
#include "installations/content/content_entries.h"

namespace fernwick::installations::content {

/// Connects the archive reader the listings and icons open content files with.
void set_archive_opener(ArchiveOpener opener);

/// The list, toggle, delete, add, reveal, watch, icon and mods-folder commands of the page.
command::CommandTable content_commands();

}  // namespace fernwick::installations::content
