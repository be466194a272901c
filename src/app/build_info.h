#pragma once

#include <string>

namespace fernwick::app {

/// Constants of the build, fixed when the program is built.
struct BuildInfo {
  /// The abbreviated revision of the sources: 8 lower-case hexadecimal digits.
  std::string commit;
  /// Whether the sources held uncommitted changes.
  bool dirty = false;
  /// "YYYY-MM-DD HH:MM:SS", UTC.
  std::string build_time;
};

/// The constants of this build (generated at build time from the version-control state).
const BuildInfo& build_info();

}  // namespace fernwick::app
