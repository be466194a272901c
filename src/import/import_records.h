#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "import/sources/launcher_kind.h"
#include "installations/registry/installation.h"
#include "serde/record.h"

namespace fernwick::import {

/// One row of `detect_launchers`.
struct DetectedLauncher {
  sources::LauncherKind kind = sources::LauncherKind::kPrism;
  std::optional<std::string> root;  ///< none when the launcher was not found
  std::uint32_t instance_count = 0;
  /// Only without a root: an installation of the launcher exists that cannot be imported.
  bool unsupported = false;

  bool operator==(const DetectedLauncher&) const = default;
};

}  // namespace fernwick::import

template <>
struct fernwick::serde::Record<fernwick::import::DetectedLauncher> {
  using T = fernwick::import::DetectedLauncher;
  static constexpr std::string_view name = "DetectedLauncher";
  static constexpr auto fields = std::tuple{field("kind", &T::kind), field("root", &T::root),
                                            field("instance_count", &T::instance_count),
                                            field("unsupported", &T::unsupported)};
};

namespace fernwick::import {

/// The answer of `import_launcher_instances`.
struct ImportResult {
  std::vector<installations::registry::Installation> installations;
  std::vector<std::string> incomplete;  ///< ids whose files were not all brought over
};

}  // namespace fernwick::import

template <>
struct fernwick::serde::Record<fernwick::import::ImportResult> {
  using T = fernwick::import::ImportResult;
  static constexpr std::string_view name = "ImportResult";
  static constexpr auto fields =
      std::tuple{field("installations", &T::installations), field("incomplete", &T::incomplete)};
};
