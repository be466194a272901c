#pragma once

#include <string>

#include "serde/record.h"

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

}  // namespace fernwick::app

template <>
struct fernwick::serde::Record<fernwick::app::BuildInfo> {
  static constexpr std::string_view name = "BuildInfo";
  static constexpr auto fields =
      std::tuple{field("commit", &fernwick::app::BuildInfo::commit),
                 field("dirty", &fernwick::app::BuildInfo::dirty),
                 field("buildTime", &fernwick::app::BuildInfo::build_time)};
};

namespace fernwick::app {

/// The constants of this build (generated at build time from the version-control state).
const BuildInfo& build_info();

}  // namespace fernwick::app
