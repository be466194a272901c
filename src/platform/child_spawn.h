#pragma once

#include "platform/process.h"

namespace fernwick::platform::detail {

/// A freshly started child with the parent's ends of its output pipes (-1 when not piped).
struct SpawnedChild {
  int pid = -1;
  int out = -1;
  int err = -1;
};

/// posix_spawn of `command` with standard input on /dev/null; `force_pipes` pipes both output
/// streams whatever the command asks. Throws PlatformError("Failed to start {program}: {why}").
SpawnedChild spawn_child(const Command& command, bool force_pipes);

/// Decodes a waitpid(2) status.
ExitStatus decode_wait_status(int raw);

}  // namespace fernwick::platform::detail
