#pragma once

#include <string>
#include <vector>

#include "installations/registry/installation.h"

namespace fernwick::installations::registry {

/// A value of an installation record that breaks one of the record's rules.
struct BrokenValue {
  std::string field;  ///< "game_directory", "java_path", "wrapper_command", ...
  std::string why;    ///< "the folder must be given as an absolute path", ...

  bool operator==(const BrokenValue&) const = default;
};

/// What becomes of a value that breaks a rule: the whole record is refused (a record the page
/// made), or the value is left out and the rest kept (a record read from another launcher).
enum class OnBrokenValue { kRefuse, kLeaveOut };

/// Holds a record from outside to the rules of a stored installation, before it is stored or
/// run. An empty `game_directory` or `launch_directory` is none; any other must be an absolute
/// path without a NUL byte ("the folder must be given as an absolute path", "path contains a NUL
/// byte"): a relative folder would be made in whatever folder the launcher runs in. The Java
/// path ("path contains a NUL byte"), the Java arguments, the three commands of `other_settings`
/// (`start_command`, `wrapper_command`, `stop_command`) and its `server`, which becomes a game
/// argument ("text contains a NUL byte"), hold no NUL: the system would cut them there and run
/// another program, or other arguments, than the record shows. With kRefuse the first broken
/// value throws InstallationError "{field}: {why}"; with kLeaveOut every broken value becomes
/// none and is answered, in the order above.
std::vector<BrokenValue> settle_values(Installation& installation, OnBrokenValue on_broken);

/// Holds a record loaded from installations.json (written there by hand or by another program)
/// to the one rule a stored record can lose a value by: a `server` holding a NUL byte becomes
/// none and is answered. Every other stored value stays as it is; the start refuses what it
/// cannot run.
std::vector<BrokenValue> settle_loaded_values(Installation& installation);

}  // namespace fernwick::installations::registry
